// Showing full-screen frames on the X server: Qt's raster backing store (shared-memory images)
// against an OpenGL texture upload, each frame a different 1920x1080 picture. Prints the CPU
// this process and the X server spent per frame. Run on a display, e.g. under Xvfb:
//     DISPLAY=:77 bench_present [frames] [x-server-pid]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// User plus system time of all threads of this process. Seconds and microseconds are both brought
// to milliseconds: 1 s and 500,000 us give 1,500.
double OwnCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double ProcessCpuMs(long pid) {
    // Without a process id the X server column simply shows 0.
    if (pid <= 0) return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), {});
    // The process name stands in parentheses and may itself hold spaces or brackets, so splitting
    // starts after the last closing one.
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) return 0;
    // The first field kept is the third of the line, so indexes 11 and 12 are its fields 14 and
    // 15, user and system time in clock ticks. At 100 ticks per second, 250 ticks are 2,500 ms.
    return (std::stod(fields[11]) + std::stod(fields[12])) * 1000.0 / sysconf(_SC_CLK_TCK);
}

std::vector<QImage> Frames() {
    std::vector<QImage> frames;
    // Two pictures are enough: the views alternate between them, so consecutive paints never show
    // the same one.
    for (int i = 0; i < 2; ++i) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = 0xFF000000u | ((x * 7 + y * 3 + i * 99) & 0xFFFFFF);
        }
        frames.push_back(image);
    }
    return frames;
}

class RasterView final : public QWidget {
  public:
    explicit RasterView(const std::vector<QImage>& frames) : frames_(frames) {
        // The picture covers the whole window, so Qt need not fill the background first. That fill
        // would add to the measured cost.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    int Shown = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Replaces the pixels instead of blending them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, frames_[std::size_t(Shown++ % 2)]);
    }

  private:
    // A reference, not a copy: the vector must outlive the view. The same holds for GlView.
    const std::vector<QImage>& frames_;
};

class GlView final : public QOpenGLWidget, private QOpenGLFunctions {
  public:
    explicit GlView(const std::vector<QImage>& frames) : frames_(frames) {}
    int Shown = 0;

  protected:
    void initializeGL() override {
        // Resolves the GL functions for the current context, so it has to come before the first gl
        // call.
        initializeOpenGLFunctions();
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Only reserves storage. paintGL then replaces the contents at the same size, without
        // allocating a texture per frame.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &readFbo_);
    }
    void paintGL() override {
        // Upload the frame (BGRA bytes, as our bitmaps hold them) and copy it to the window.
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Format_RGB32 words lie in memory as blue, green, red, alpha on a little-endian machine.
        // A row is 1920 * 4 = 7,680 bytes with no padding, so the default unpack alignment fits.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, 0x80E1 /* GL_BGRA */,
                        GL_UNSIGNED_BYTE, frames_[std::size_t(Shown++ % 2)].constBits());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                               0);
        auto* f = context()->extraFunctions();
        // QOpenGLWidget draws into a framebuffer of its own, so binding 0 here would miss the
        // widget.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        f->glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
    }

  private:
    const std::vector<QImage>& frames_;
    GLuint texture_ = 0, readFbo_ = 0;
};

template <class View>
void Measure(const char* name, View& view, int frames, long xPid) {
    view.resize(kWidth, kHeight);
    view.show();
    // Lets the window appear and the first paints finish before the starting figures are taken, so
    // set-up is not charged to the frames.
    for (int i = 0; i < 30; ++i) QApplication::processEvents();
    const double own0 = OwnCpuMs(), x0 = ProcessCpuMs(xPid);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < frames; ++i) {
        // repaint() paints at once, whereas update() could merge several requests into one paint
        // and make the division by frames wrong.
        view.repaint();
        QApplication::processEvents();
    }
    // Synchronises with the window system before the closing CPU figures are read, so that work
    // still queued is not left out of them.
    QApplication::sync();
    const double own = OwnCpuMs() - own0, x = ProcessCpuMs(xPid) - x0;
    std::printf("%-28s %8.2f %8.2f %8.2f %8.2f\n", name, own / frames, x / frames,
                (own + x) / frames, double(wall.elapsed()) / frames);
    view.hide();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const long xPid = argc > 2 ? std::atol(argv[2]) : 0;
    const std::vector<QImage> frames_ = Frames();
    std::printf("%d frames of %dx%d; CPU ms per frame\n", frames, kWidth, kHeight);
    std::printf("%-28s %8s %8s %8s %8s\n", "present path", "saver", "X server", "together", "wall");
    {
        // The inner scope destroys this window before the OpenGL one is made, so the two paths do
        // not overlap.
        RasterView raster(frames_);
        Measure("raster backing store", raster, frames, xPid);
    }
    {
        GlView gl(frames_);
        Measure("OpenGL texture upload", gl, frames, xPid);
    }
    return 0;
}
