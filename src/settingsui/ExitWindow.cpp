/*
 * Shows a picture as a frameless dialog centred on a monitor and reads that picture from the
 * package. LoadExitBanner() yields the image, ExitBannerPlace() works out the window's rectangle,
 * and the constructor lays the banner and the close picture over it. Activating the banner ends
 * the dialog as accepted, while Escape and the close picture end it as rejected.
 */
#include "settingsui/ExitWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <iostream>

#include "package/BlockExtractor.h"
#include "package/PackageLayout.h"
#include "render/ImageDecoding.h"

namespace lumivale {
namespace {

QPixmap ClosePicture() {
    QPixmap pixmap(TExitWindow::kCloseSize, TExitWindow::kCloseSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 40));
    p.setPen(QPen(Qt::white, 1.5));
    // The 1.5 wide pen reaches 0.75 beyond the ellipse, so the ring runs from 0 to 21 and just
    // fills the pixmap.
    p.drawEllipse(QRectF(0.75, 0.75, 19.5, 19.5));
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(6.5, 6.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 6.5), QPointF(6.5, 14.5));
    return pixmap;
}

}  // namespace

// On a 1920x1080 monitor at 0,0 a 4000x1000 picture becomes 1920x480 and is placed at 0,300. A
// picture that fits keeps its size. The lower bound of 1x1 matters for extreme shapes: 10000x1
// would scale to a height of 0.
QRect ExitBannerPlace(QSize picture, const QRect& monitor) {
    QSize size = picture;
    if (size.width() > monitor.width() || size.height() > monitor.height())
        size = picture.scaled(monitor.size(), Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(1, 1));
    return QRect(monitor.x() + (monitor.width() - size.width()) / 2,
                 monitor.y() + (monitor.height() - size.height()) / 2, size.width(), size.height());
}

TExitWindow::TExitWindow(const QImage& banner, const QRect& monitor, std::string url,
                         std::function<bool(const std::string&)> openAddress)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      url_(std::move(url)),
      openAddress_(std::move(openAddress)) {
    setObjectName("ExitWindow");
    setWindowTitle("Exit Banner");
    const QRect place = ExitBannerPlace(banner.size(), monitor);
    setFixedSize(place.size());
    move(place.topLeft());
    setStyleSheet("QDialog { border: 1px solid black; }");

    imgBanner = new TClickLabel(this);
    imgBanner->setObjectName("imgBanner");
    imgBanner->setGeometry(0, 0, place.width(), place.height());
    // The place already has the picture's proportions up to rounding, so the aspect ratio is
    // ignored here to make the pixmap fill the window exactly.
    imgBanner->setPixmap(QPixmap::fromImage(
        banner.size() == place.size()
            ? banner
            : banner.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    if (!url_.empty()) imgBanner->setCursor(Qt::PointingHandCursor);
    connect(imgBanner, &TClickLabel::clicked, this, [this] { imgBannerClick(); });

    imgClose = new TClickLabel(this);
    imgClose->setObjectName("imgClose");
    imgClose->setPixmap(ClosePicture());
    // The left edge is the width less 9 and 21, so in a 400 wide window the close picture starts
    // at 370. It is raised above the banner to receive its own clicks.
    imgClose->setGeometry(place.width() - kCloseRight - kCloseSize, kCloseTop, kCloseSize,
                          kCloseSize);
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip("Close");
    imgClose->raise();
    connect(imgClose, &TClickLabel::clicked, this, &QDialog::reject);
}

void TExitWindow::imgBannerClick() {
    // The dialog closes whether or not the address could be opened; the callback's result is not
    // used.
    if (!url_.empty() && openAddress_) openAddress_(url_);
    accept();
}

void TExitWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Return on the banner does what a click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        imgBannerClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

QImage LoadExitBanner(const TPackage& package, const ByteSource& source) {
    // A package without a banner is a normal case and returns a null image without a message; the
    // failures below are reported.
    if (package.Trailer.ExitBannerStoredSize <= 0) return {};
    std::vector<std::uint8_t> stream;
    const auto start =
        ExtractBlockToStream(stream, source, SectionBlock(package, Section::ExitBanner));
    if (!start) {
        std::cerr << "The exit banner cannot be unpacked" << std::endl;
        return {};
    }
    try {
        // start is the offset in stream at which the picture's bytes begin, so whatever precedes
        // it is skipped.
        return DecodePicture(std::span<const std::uint8_t>(stream).subspan(*start));
    } catch (const std::exception& e) {
        std::cerr << "The exit banner cannot be read: " << e.what() << std::endl;
        return {};
    }
}

}  // namespace lumivale
