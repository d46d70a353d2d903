/*
 * Builds a dialog of fixed size with absolutely placed controls and adapts it to its texts when it
 * is first shown. The constructor creates the controls at their design positions and connects the
 * links to the service callbacks. The first showEvent runs LayOut, which fills in the texts, hides
 * the items that have none and closes or opens gaps through Shift. Shift keeps the running height
 * in height_, so the controls and the window's edge move together.
 */
#include "settingsui/AboutWindow.h"

#include <QApplication>
#include <QPainter>
#include <iostream>

#include "settings/PanelRules.h"
#include "settingsui/TextForViewing.h"

namespace lumivale {
namespace {

// Where the notice's links lead: the decoders' project, their licence, and their source.
constexpr const char* kFFmpegSite = "https://ffmpeg.org/";
constexpr const char* kLgplText = "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html";
constexpr const char* kFFmpegSource = "https://ffmpeg.org/download.html";

constexpr int kLeft = 64;
constexpr int kWidth = 289;
constexpr int kLinkHeight = 13;
constexpr int kLinkMaxWidth = 193;

// Draws a 32 by 32 picture when the application has no window icon, so the icon's place is not
// left blank in that case.
QPixmap ProgramIcon() {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(32, 32);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(70, 140, 230));
    p.setPen(QColor(30, 60, 120));
    p.drawRoundedRect(2, 4, 28, 22, 3, 3);
    p.setBrush(QColor(255, 230, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(18, 8, 7, 7);
    return pixmap;
}

TClickLabel* Link(QWidget* parent, const char* name, const QString& caption, int top) {
    auto* link = new TClickLabel(caption, parent);
    link->setObjectName(name);
    QFont font = link->font();
    font.setUnderline(true);
    font.setPixelSize(11);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    // A label takes no focus by default. With this policy Tab and a click can focus the link,
    // which TClickLabel needs to receive its keys.
    link->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 200));
    link->setPalette(palette);
    link->setGeometry(kLeft, top, kLinkMaxWidth, kLinkHeight);
    return link;
}

}  // namespace

TAboutWindow::TAboutWindow(QWidget* parent, TAboutTexts texts,
                           const TTranslationTable& translations, TPanelServices services)
    : QDialog(parent), texts_(std::move(texts)), services_(std::move(services)) {
    // Translate returns line breaks as CR LF, while the labels get plain LF. The lambda holds the
    // table by reference but is used only inside the constructor, so the table need not outlive
    // it.
    const auto tr = [&](const char* english) {
        return QString::fromStdString(Translate(translations, english)).replace("\r\n", "\n");
    };
    setObjectName("AboutWindow");
    setWindowTitle(tr("About"));

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setPixmap(ProgramIcon());
    imgIcon->setGeometry(16, 16, 32, 32);

    lbTitle = new QLabel("Screen Saver", this);
    lbTitle->setObjectName("lbTitle");
    QFont bold = lbTitle->font();
    bold.setBold(true);
    bold.setPointSize(16);
    lbTitle->setFont(bold);
    lbTitle->setGeometry(kLeft, 12, kWidth, 30);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setGeometry(kLeft, 48, kWidth, 49);
    // Created without a parent: setWidget below hands the label to the scroll area, which owns it
    // from then on.
    lbText = new QLabel("Version 1.0");
    lbText->setObjectName("lbText");
    lbText->setWordWrap(true);
    lbText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ScrollBox1->setWidget(lbText);
    // The label follows the width of the viewport, so its text wraps there and a longer text
    // scrolls vertically.
    ScrollBox1->setWidgetResizable(true);

    lbFFMpegLicense = new QLabel(this);
    lbFFMpegLicense->setObjectName("lbFFMpegLicense");
    lbFFMpegLicense->setWordWrap(true);
    lbFFMpegLicense->setTextFormat(Qt::RichText);
    lbFFMpegLicense->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                             Qt::LinksAccessibleByKeyboard);
    QString notice =
        tr("This software uses code of <a %s>FFmpeg</a> licensed under the <a "
           "%s>LGPLv2.1</a> and its source can be downloaded <a %s>here</a>.");
    // Each pass fills the first "%s" still left, so the addresses go in as site, licence, source,
    // and a translation has to keep its links in that order. With fewer placeholders the loop ends
    // early.
    for (const char* href : {kFFmpegSite, kLgplText, kFFmpegSource}) {
        const qsizetype at = notice.indexOf("%s");
        if (at < 0) break;
        notice.replace(at, 2, QString("href=\"%1\"").arg(href));
    }
    lbFFMpegLicense->setText(notice);
    lbFFMpegLicense->setGeometry(kLeft, 104, kWidth, 40);
    // QLabel emits this signal instead of opening the link itself while its openExternalLinks is
    // off, which is the default. Without an OpenAddress callback the click does nothing.
    connect(lbFFMpegLicense, &QLabel::linkActivated, this, [this](const QString& url) {
        if (services_.OpenAddress) services_.OpenAddress(url.toStdString());
    });

    // The tops lie 16 pixels apart, 13 for the link and 3 for the gap, the same sum LayOut takes
    // back for a hidden link.
    lbReadme = Link(this, "lbReadme", tr("Additional Information"), 144);
    lbLicense = Link(this, "lbLicense", tr("License Agreement"), 160);
    lbWebsite = Link(this, "lbWebsite", QString(), 176);
    connect(lbReadme, &TClickLabel::clicked, this, [this] {
        ShowText(texts_.ReadmeText, "screen_saver_readme.txt",
                 "Error while displaying Read Me information");
    });
    connect(lbLicense, &TClickLabel::clicked, this, [this] {
        ShowText(texts_.LicenseText, "screen_saver_license.txt",
                 "Error while displaying License information");
    });
    connect(lbWebsite, &TClickLabel::clicked, this, [this] {
        if (services_.OpenAddress) services_.OpenAddress(WebsiteAddress(texts_.WebsiteUrl));
    });

    bvSeparator = new QFrame(this);
    bvSeparator->setObjectName("bvSeparator");
    bvSeparator->setFrameShape(QFrame::HLine);
    bvSeparator->setFrameShadow(QFrame::Sunken);
    bvSeparator->setGeometry(8, 204, kDesignWidth - 16, 2);

    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    btnClose->setGeometry(256, 216, 89, 25);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(kDesignWidth, kDesignHeight);
}

// Only direct children move, since the text label travels inside its scroll box. The comparison is
// strict, so the control at `top` itself stays. If the box at 48 grows from 49 to 120 pixels,
// Shift(48, 71) moves the notice from 104 to 175 and the window's height goes from 251 to 322.
void TAboutWindow::Shift(int top, int dy) {
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->y() > top) w->move(w->x(), w->y() + dy);
    height_ += dy;
    setFixedSize(kDesignWidth, height_);
}

void TAboutWindow::LayOut() {
    // An empty title or about text leaves the constructor's default in place.
    if (!texts_.Title.empty()) lbTitle->setText(QString::fromStdString(texts_.Title));
    if (!texts_.AboutText.empty())
        lbText->setText(QString::fromStdString(texts_.AboutText).replace("\r\n", "\n"));
    lbWebsite->setText(QString::fromStdString(texts_.WebsiteUrl));
    lbWebsite->setVisible(!texts_.WebsiteUrl.empty());
    lbLicense->setVisible(!texts_.LicenseText.empty());
    lbReadme->setVisible(!texts_.ReadmeText.empty());
    lbFFMpegLicense->setVisible(texts_.VideoLibrariesEmbedded);

    // The text's room: as high as the wrapped text, at most 200 pixels.
    const int h = std::min(lbText->heightForWidth(kWidth - 20), kMaxTextHeight);
    // The box only grows; a short text keeps the design height of 49. The text was measured 20
    // pixels narrower than the box, so a scroll bar up to that width does not make the result too
    // low.
    if (ScrollBox1->height() < h) {
        const int grow = h - ScrollBox1->height();
        Shift(ScrollBox1->y(), grow);
        ScrollBox1->resize(kWidth, h);
    }
    // The hidden items give up their room.
    for (QWidget* link : {static_cast<QWidget*>(lbWebsite), static_cast<QWidget*>(lbLicense),
                          static_cast<QWidget*>(lbReadme)})
        if (link->isHidden()) Shift(link->y(), -(link->height() + 3));
    // The notice ends at 104 + 40 = 144, exactly where the links begin, so unlike a link it has no
    // gap to give up.
    if (lbFFMpegLicense->isHidden()) Shift(lbFFMpegLicense->y(), -lbFFMpegLicense->height());
}

void TAboutWindow::showEvent(QShowEvent* event) {
    // LayOut moves controls relative to where they are, so a second run would take the room of the
    // hidden items away again. The flag prevents that.
    if (!laidOut_) {
        laidOut_ = true;
        LayOut();
    }
    QDialog::showEvent(event);
}

void TAboutWindow::ShowText(const std::string& text, const char* fileName, const char* errorText) {
    std::string why;
    const auto file = services_.TextFolder / fileName;
    // The chain stops at the first failure: the file is opened only after it was written, and an
    // absent OpenFile callback counts as a failure. The detail in `why` goes to the error stream
    // only; ShowError gets the general message.
    const bool ok = WriteTextForViewing(services_.TextFolder, fileName, text, &why) &&
                    services_.OpenFile && services_.OpenFile(file);
    if (ok) return;
    std::cerr << errorText << (why.empty() ? "" : ": " + why) << std::endl;
    if (services_.ShowError)
        services_.ShowError(QApplication::applicationDisplayName().toStdString(), errorText);
}

}  // namespace lumivale
