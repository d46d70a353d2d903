// lumivale-flash-player: the Flash player as a process of its own, started by the saver ahead
// of a Flash item and ended with it, so that the web engine's memory goes with the process.
// Its window is a child of the saver's window on X11; it takes the mouse only when the saver
// says so, and the keys pressed over it are told to the saver. It reads the saver's messages on
// standard input and answers on standard output (the verbs of flash/FlashMessages.h). It ends
// when its input ends or the saver does.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWindow>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "flash/FlashMessages.h"
#include "flashplayer/FlashScheme.h"
#include "flashplayer/RufflePlayer.h"

namespace lumivale {
namespace {

std::optional<long long> Number(const std::string& word) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(word, &used);
        if (used != word.size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The movie's panel: it shows what lies under it in the saver's window, when it was given, under
// a transparent movie.
class TPanel final : public QWidget {
  public:
    using QWidget::QWidget;
    void SetBackdrop(QImage image) {
        backdrop_ = std::move(image);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (backdrop_.isNull()) return;
        QPainter painter(this);
        painter.drawImage(rect(), backdrop_);
    }

  private:
    QImage backdrop_;
};

class THelper final : public QObject {
  public:
    THelper(int eventsFd, std::filesystem::path ruffleFolder)
        : events_(eventsFd),
          ruffleFolder_(std::move(ruffleFolder)),
          input_(0, QSocketNotifier::Read) {
        connect(&input_, &QSocketNotifier::activated, this, [this] { Read(); });
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~THelper() override { QCoreApplication::instance()->removeEventFilter(this); }

  private:
    void Send(const TFlashMessage& message) {
        const std::string bytes = EncodeFlashMessage(message);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(events_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return End();  // the saver is gone
            done += std::size_t(n);
        }
    }

    void Read() {
        char buffer[64 * 1024];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) return End();
        reader_.Append(std::string_view(buffer, std::size_t(n)));
        while (std::optional<TFlashMessage> message = reader_.Next()) Handle(*message);
        if (!reader_.Broken().empty()) {
            std::cerr << "Flash player: " << reader_.Broken() << std::endl;
            End();
        }
    }

    void Handle(TFlashMessage& message) {
        const std::vector<std::string>& words = message.Words;
        if (message.Verb == TFlashVerb::Parent && !player_) {
            const std::optional<long long> id = Number(words[0]);
            if (!id || *id <= 0) return Failed("no window to show the movie on");
            MakePlayer(WId(*id));
        } else if (message.Verb == TFlashVerb::Backdrop && panel_) {
            const std::optional<long long> w = Number(words[0]);
            const std::optional<long long> h = Number(words[1]);
            if (!w || !h || *w <= 0 || *h <= 0 || *w > 1 << 16 || *h > 1 << 16 ||
                std::size_t(*w) * std::size_t(*h) * 4 != message.Payload.size())
                return Failed("a bad backdrop message");
            QImage image(message.Payload.data(), int(*w), int(*h), int(*w) * 4,
                         QImage::Format_RGB32);
            panel_->SetBackdrop(image.copy());
        } else if (message.Verb == TFlashVerb::Play && player_) {
            constexpr std::size_t kWords = 9;  // x y width height, four flags, stillms
            std::optional<long long> v[kWords];
            for (std::size_t i = 0; i < kWords; ++i) v[i] = Number(words[i]);
            for (const auto& value : v)
                if (!value || *value < -(1 << 16) || *value > 1 << 16)
                    return Failed("a bad play message");
            const auto at = [&v](int i) { return std::int32_t(*v[i]); };
            if (at(2) <= 0 || at(3) <= 0 || at(8) < 0) return Failed("a bad play message");
            TFlashRequest request;
            request.Panel = TRect{at(0), at(1), at(0) + at(2), at(1) + at(3)};
            request.Transparent = at(4) != 0;
            request.ExactFit = at(5) != 0;
            request.Mute = at(6) != 0;
            request.Disabled = at(7) == 0;
            request.StillMs = at(8);
            request.Movie = std::move(message.Payload);
            Play(std::move(request));
        } else {
            std::cerr << "Flash player: a \"" << FlashVerbRow(message.Verb).Name
                      << "\" message out of its turn" << std::endl;
        }
    }

    void MakePlayer(WId parentId) {
        foreign_.reset(QWindow::fromWinId(parentId));
        if (!foreign_) return Failed("the saver's window cannot be used");
        panel_ = std::make_unique<TPanel>(
            nullptr, Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setFocusPolicy(Qt::NoFocus);
        panel_->winId();
        panel_->windowHandle()->setParent(foreign_.get());
        try {
            player_ = std::make_unique<TRufflePlayer>(panel_.get(), ruffleFolder_);
        } catch (const std::exception& e) {
            return Failed(e.what());
        }
        // Made and drawing, outside the saver's window until its movie comes: the page, Ruffle
        // and the drawing of the web engine are ready by then.
        panel_->setGeometry(-64, -64, 32, 32);
        panel_->show();
    }

    void Play(TFlashRequest request) {
        const TRect panel = request.Panel;
        request.Panel = TRect::FromSize(panel.Width(), panel.Height());
        request.ScriptCommand = [this](const std::string& command, const std::string& args) {
            Send({TFlashVerb::Command, {command, args}, {}});
        };
        // The panel comes into its place with the movie's first frame, drawn at its size outside
        // the saver's window meanwhile: until then the slide shows, not an empty panel.
        panel_->setGeometry(-panel.Width(), -panel.Height(), panel.Width(), panel.Height());
        request.FirstFrame = [this, panel, disabled = request.Disabled] {
            panel_->move(panel.Left, panel.Top);
            // The mouse reaches the movie only when the saver lets it. After the panel's place:
            // the part of the window that takes input is its size at that moment.
            panel_->windowHandle()->setFlag(Qt::WindowTransparentForInput, disabled);
            panel_->raise();
            Send({TFlashVerb::FirstFrame, {}, {}});
        };
        request.Stopped = [this] { Send({TFlashVerb::Stopped, {}, {}}); };
        request.Failed = [this](const std::string& why) { Send({TFlashVerb::Failed, {why}, {}}); };
        keysToSaver_ = true;
        player_->Start(std::move(request));
    }

    // The keys pressed over the panel go to the saver too, whose exit rules they meet.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        // Each key reaches the window first and then the widget inside it: sent once.
        if (keysToSaver_ && (press || event->type() == QEvent::KeyRelease) &&
            watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            Send({TFlashVerb::Key, {std::to_string(key->key()), press ? "1" : "0"}, {}});
        }
        return QObject::eventFilter(watched, event);
    }

    void Failed(const std::string& why) { Send({TFlashVerb::Failed, {why}, {}}); }

    // Off the screen at once; the web engine goes with the application.
    void End() {
        input_.setEnabled(false);
        if (panel_) panel_->hide();
        QCoreApplication::exit(0);
    }

    int events_;
    std::filesystem::path ruffleFolder_;
    QSocketNotifier input_;
    TFlashMessageReader reader_{TFlashSide::Saver};
    std::unique_ptr<QWindow> foreign_;
    std::unique_ptr<TPanel> panel_;
    std::unique_ptr<TRufflePlayer> player_;  // before the panel it is on
    bool keysToSaver_ = false;
};

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    using namespace lumivale;
    // Never outlives the saver, which started it (and asked the same before the program ran).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    // The messages go out on a descriptor of their own: whatever else writes to standard output
    // (the web engine's libraries) reaches standard error instead.
    const int events = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (events < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterFlashScheme();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::error_code ignored;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "ruffle";
    int code = 0;
    {
        THelper helper(events, folder);
        code = QApplication::exec();
    }
    return code;
}
