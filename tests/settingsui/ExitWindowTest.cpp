// The exit banner: its place on the main monitor, a picture larger than the monitor scaled to
// fit with its close picture on screen, and what a click, the close picture and Escape do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "settingsui/ExitWindow.h"

namespace lumivale {
namespace {

QImage Picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

TEST(ExitBannerPlace, CentredOnTheMonitorAndScaledDownToFit) {
    const QRect monitor(0, 0, 1920, 1080);
    EXPECT_EQ(ExitBannerPlace({600, 400}, monitor), QRect(660, 340, 600, 400));
    EXPECT_EQ(ExitBannerPlace({3840, 1080}, monitor), QRect(0, 270, 1920, 540));
    EXPECT_EQ(ExitBannerPlace({1000, 4000}, monitor), QRect(825, 0, 270, 1080));
    EXPECT_EQ(ExitBannerPlace({600, 400}, QRect(1920, 0, 1280, 1024)),
              QRect(1920 + 340, 312, 600, 400));
}

class ExitWindow : public ::testing::Test {
  protected:
    std::unique_ptr<TExitWindow> Make(QImage picture, std::string url) {
        auto w = std::make_unique<TExitWindow>(picture, QRect(0, 0, 800, 600), std::move(url),
                                               [this](const std::string& u) {
                                                   opened_.push_back(u);
                                                   return true;
                                               });
        w->show();
        return w;
    }
    std::vector<std::string> opened_;
};

TEST_F(ExitWindow, AClickOnThePictureOpensItsAddressAndCloses) {
    auto w = Make(Picture(300, 200), "https://example.org/offer");
    EXPECT_EQ(w->windowTitle(), "Exit Banner");
    EXPECT_EQ(w->geometry(), QRect(250, 200, 300, 200));
    EXPECT_EQ(w->imgBanner->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w->imgBanner, Qt::LeftButton, {}, QPoint(50, 150));
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/offer"});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(ExitWindow, TheClosePictureAndEscapeOnlyClose) {
    auto w = Make(Picture(3000, 2000), "https://example.org/offer");
    // Scaled to the monitor, the close picture 8 from the top and 9 from the right.
    EXPECT_EQ(w->size(), QSize(800, 533));
    EXPECT_EQ(w->imgClose->geometry(), QRect(800 - 9 - 21, 8, 21, 21));
    QTest::mouseClick(w->imgClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(opened_.empty());
    auto again = Make(Picture(300, 200), "");
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(again->result(), QDialog::Rejected);
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace lumivale
