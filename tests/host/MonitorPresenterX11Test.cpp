// On an X server, what the window shows is what the presenter composed: the frame with the
// overlays over it, also where moving overlays were repainted box by box without paint events.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <optional>

#include "PresentedWindow.h"
#include "SaverProcess.h"
#include "host/MonitorPresenter.h"
#include "render/Bitmap32Qt.h"

namespace lumivale {
namespace {

using test::PresentedWindow;
using test::WaitExposed;

// The X server the suite runs on; nothing when Xvfb is missing (the tests skip) or failed.
std::unique_ptr<test::Xvfb> gServer;
std::string gMissing;

// The window's pixels as the X server holds them (red, green, blue).
QImage OnScreen(QWidget& w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(w.winId()), 0, 0,
                      static_cast<std::uint16_t>(w.width()), static_cast<std::uint16_t>(w.height()),
                      ~0u),
        nullptr);
    if (!reply) return {};
    QImage image;
    if (xcb_get_image_data_length(reply) == w.width() * w.height() * 4)
        image =
            QImage(xcb_get_image_data(reply), w.width(), w.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

// The frame with the whole overlay pass drawn over it, as one paint of the window draws it.
QImage Expected(const TBitmap32& frame, const std::function<void(TOverlayCanvas&)>& overlays) {
    QImage image(frame.Width(), frame.Height(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, AsOpaqueQImage(frame));
    TPainterCanvas canvas(painter, image.size());
    overlays(canvas);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the two differ, as "x,y: shown vs expected"; empty when none does.
std::string FirstDifference(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return "the window could not be read";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y) & 0xFFFFFF, b = expected.pixel(x, y) & 0xFFFFFF;
            if (a != b)
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a) +
                       " vs " + std::to_string(b);
        }
    return {};
}

TEST(MonitorPresenterOnX11, TheScreenShowsTheFrameWithMovingOverlaysDrawnOnceOverIt) {
    if (!gMissing.empty()) GTEST_SKIP() << gMissing;
    ASSERT_TRUE(gServer && gServer->Ok()) << (gServer ? gServer->Failure() : "no X server");
    TBandWorkers bands;
    PresentedWindow window(bands, {480, 300});
    window.move(0, 0);
    // A frame whose every pixel differs from its neighbours: a restore from the wrong place
    // shows.
    TBitmap32 frame(480, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 480; ++x)
            frame.SetPixel(
                x, y,
                TColor32(0xFF000000u | std::uint32_t(x * 3 % 256) << 16 |
                         std::uint32_t(y * 5 % 256) << 8 | std::uint32_t((x + y) % 256)));
    // Half see-through flakes (scaled by two, so that no sampling rounding depends on the clip),
    // a standing glass some of them cross, and an opaque spot drawn unscaled; some run off the
    // window's edges.
    TBitmap32 flake(8, 8), glass(60, 40), spot(12, 12);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            flake.SetPixel(x, y, TColor32(std::uint32_t((x + y) * 16) << 24 | 0xF0F8FFu));
    glass.Clear(TColor32(0x60204080u));
    spot.Clear(TColor32(0xFFFF2000u));
    int tick = 0;
    const auto overlays = [&](TOverlayCanvas& canvas) {
        canvas.Blend(glass, 130, 80);
        for (int i = 0; i < 12; ++i) {
            const int x = (i * 53 + tick * (i % 5 + 1)) % 500 - 10;
            const int y = (i * 37 + tick * (i % 3 + 2)) % 320 - 10;
            canvas.BlendScaled(flake, {x, y, x + 16, y + 16},
                               static_cast<std::uint8_t>(120 + i * 4));
        }
        canvas.Blend(spot, 300 - tick * 9, 90 + tick);
    };
    TStillFrame still(&frame);
    TMonitorSources sources{.Source = [&still] { return &still; },
                            .DrawOverlays = overlays,
                            .DrawOver = {},
                            .DrawsOver = {}};
    window.presenter.SetSources(std::move(sources));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    window.presenter.Show(true);
    for (tick = 1; tick < 40; ++tick) {
        // Halfway the frame changes once: shown through a paint event, then again box by box.
        if (tick == 20) frame.SetPixel(0, 0, TColor32(0xFF000000u));
        window.presenter.Show(tick == 20);
        const std::string difference = FirstDifference(OnScreen(window), Expected(frame, overlays));
        ASSERT_TRUE(difference.empty()) << "tick " << tick << ", " << difference;
    }
    EXPECT_GT(window.presenter.DirectShows(), 30u);
    EXPECT_GT(window.presenter.BoxPuts(), window.presenter.DirectShows())
        << "the boxes went through Qt's flush";
}

}  // namespace
}  // namespace lumivale

// Starts the X server and the application on it when the tests run (not when they are only
// listed).
class X11Environment final : public ::testing::Environment {
  public:
    X11Environment(int argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override {
        using namespace lumivale;
        gMissing = test::Missing({"Xvfb"});
        if (gMissing.empty()) {
            gServer = std::make_unique<test::Xvfb>(std::vector<std::string>{"640x480x24"});
            if (gServer->Ok()) {
                setenv("DISPLAY", gServer->Display().c_str(), 1);
                setenv("QT_QPA_PLATFORM", "xcb", 1);
            }
        }
        if (!gServer || !gServer->Ok()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        lumivale::gServer.reset();
    }

  private:
    int argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
};

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new X11Environment(argc, argv));
    return RUN_ALL_TESTS();
}
