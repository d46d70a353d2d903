/*
 * Runs the playlist editor on a list widget whose item texts are the file paths themselves; no
 * second copy of the list is kept. EditMyPlaylist fills the widget through SetMelodies, runs the
 * dialog and saves what Melodies reads back. The button handlers change the widget directly, and
 * those that can change its count finish with UpdateButtons, which keeps a row selected while
 * there are entries. The preview has one player, made at the first Play and reused, with
 * previewPlaying_ following its state.
 */
#include "settingsui/PlaylistWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <iostream>

#include "sound/PlayListStore.h"

namespace lumivale {
namespace {

constexpr int kClientWidth = 486;
constexpr int kClientHeight = 320;

// Decodes with Qt's file name encoding, the counterpart of ToPath, so a path goes through the same
// encoding when it is loaded and when it is saved.
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Takes the parts in pairs, so a last part without a partner is dropped and an empty filter gives
// an empty list. "Audio Files (*.mid;*.mp3;*wma;*.wav)|*.wav;*.mid;*.mp3;*wma" becomes "Audio
// Files (*.wav *.mid *.mp3 *wma)".
QStringList QtNameFilters(std::string_view filter) {
    const QStringList parts = QString::fromUtf8(filter.data(), qsizetype(filter.size())).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The description's own pattern list is replaced by the patterns Qt reads.
        if (const qsizetype open = description.lastIndexOf('(');
            open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        filters << description + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    }
    return filters;
}

TPlaylistWindow::TPlaylistWindow(QWidget* parent, TTranslate translate,
                                 TAudioPlayerFactory makePlayer)
    : QDialog(parent), makePlayer_(std::move(makePlayer)) {
    // Without a translator the English caption stands. The lambda holds a reference to the
    // constructor's parameter, so it must not be stored or used by a later callback.
    const auto tr = [&translate](const char* english) {
        const QString text = QString::fromLatin1(english);
        return translate ? translate(text) : text;
    };
    setWindowTitle(tr("My Playlist"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Set before the centring below, which takes half of rect() and so needs the final size.
    setFixedSize(kClientWidth, kClientHeight);

    lbMelodies = new QListWidget(this);
    lbMelodies->setSelectionMode(QAbstractItemView::SingleSelection);
    btnMelodyAdd = new QPushButton(tr("Add"), this);
    btnMelodyDelete = new QPushButton(tr("Remove"), this);
    btnMelodyDelAll = new QPushButton(tr("Remove All"), this);
    btnMelodyUp = new QToolButton(this);
    btnMelodyUp->setArrowType(Qt::UpArrow);
    btnMelodyDown = new QToolButton(this);
    btnMelodyDown->setArrowType(Qt::DownArrow);
    lblSoundPreview = new QLabel(tr("Sound Preview"), this);
    btnPlay = new QToolButton(this);
    btnPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnStop = new QToolButton(this);
    btnStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    btnClose = new QPushButton(tr("Close"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(btnMelodyAdd);
    side->addWidget(btnMelodyDelete);
    side->addWidget(btnMelodyDelAll);
    auto* moves = new QHBoxLayout;
    moves->addWidget(btnMelodyUp);
    moves->addWidget(btnMelodyDown);
    moves->addStretch();
    side->addLayout(moves);
    side->addSpacing(12);
    side->addWidget(lblSoundPreview);
    auto* preview = new QHBoxLayout;
    preview->addWidget(btnPlay);
    preview->addWidget(btnStop);
    preview->addStretch();
    side->addLayout(preview);
    side->addStretch();
    side->addWidget(btnClose);
    auto* main = new QHBoxLayout(this);
    main->addWidget(lbMelodies, 1);
    main->addLayout(side);

    connect(btnMelodyAdd, &QPushButton::clicked, this, [this] { btnMelodyAddClick(); });
    connect(btnMelodyDelete, &QPushButton::clicked, this, [this] { btnMelodyDeleteClick(); });
    connect(btnMelodyDelAll, &QPushButton::clicked, this, [this] { btnMelodyDelAllClick(); });
    connect(btnMelodyUp, &QToolButton::clicked, this, [this] { btnMelodyUpClick(); });
    connect(btnMelodyDown, &QToolButton::clicked, this, [this] { btnMelodyDownClick(); });
    connect(btnPlay, &QToolButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnStop, &QToolButton::clicked, this, [this] { btnStopClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

    // A cancelled dialog gives an empty list, which btnMelodyAddClick takes as nothing to add.
    ChooseFiles = [this] {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(QtNameFilters(kMelodyFilter));
        dialog.setSizeGripEnabled(true);
        if (!initialFolder_.isEmpty()) dialog.setDirectory(initialFolder_);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), message);
    };
    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    UpdateButtons();
}

TPlaylistWindow::~TPlaylistWindow() {
    StopPreview();
}

QStringList TPlaylistWindow::Melodies() const {
    QStringList list;
    for (int i = 0; i < lbMelodies->count(); ++i) list << lbMelodies->item(i)->text();
    return list;
}

void TPlaylistWindow::SetMelodies(const QStringList& paths) {
    lbMelodies->clear();
    lbMelodies->addItems(paths);
    UpdateButtons();
}

// Call this after any change to the number of entries. It selects the first row when a filled list
// has no current one, so the enabled buttons have a row to act on.
void TPlaylistWindow::UpdateButtons() {
    const bool any = lbMelodies->count() > 0;
    if (any && lbMelodies->currentRow() < 0) lbMelodies->setCurrentRow(0);
    for (QWidget* button : std::initializer_list<QWidget*>{
             btnMelodyDelete, btnMelodyDelAll, btnMelodyUp, btnMelodyDown, btnPlay, btnStop})
        button->setEnabled(any);
}

void TPlaylistWindow::btnMelodyAddClick() {
    const QStringList files = ChooseFiles ? ChooseFiles() : QStringList();
    // Entries are appended in the order the chooser gives them, and a file already in the list is
    // added again.
    for (const QString& file : files) lbMelodies->addItem(QFileInfo(file).absoluteFilePath());
    // The folder of the first chosen file opens the next dialog; a cancelled dialog keeps the old
    // one.
    if (!files.isEmpty()) initialFolder_ = QFileInfo(files.first()).absolutePath();
    UpdateButtons();
}

void TPlaylistWindow::btnMelodyDeleteClick() {
    const int row = lbMelodies->currentRow();
    if (row >= 0) {
        // takeItem hands ownership of the item to the caller, so it must be deleted here.
        delete lbMelodies->takeItem(row);
        // The selection stays at the same place, or moves to the new last row: removing row 4 of
        // five leaves four entries, and min(4, 3) selects row 3.
        if (lbMelodies->count() > 0)
            lbMelodies->setCurrentRow(std::min(row, lbMelodies->count() - 1));
    }
    UpdateButtons();
}

void TPlaylistWindow::btnMelodyDelAllClick() {
    lbMelodies->clear();
    UpdateButtons();
}

void TPlaylistWindow::btnMelodyUpClick() {
    const int row = lbMelodies->currentRow();
    if (row <= 0) return;
    // The item is out of the list before insertItem runs, so the target index counts in the
    // shortened list.
    lbMelodies->insertItem(row - 1, lbMelodies->takeItem(row));
    lbMelodies->setCurrentRow(row - 1);
}

void TPlaylistWindow::btnMelodyDownClick() {
    const int row = lbMelodies->currentRow();
    if (row < 0 || row >= lbMelodies->count() - 1) return;
    // With A, B, C, D and row 1 current, taking B leaves A, C, D, and inserting at 2 gives A, C,
    // B, D. The selection then follows B to row 2.
    lbMelodies->insertItem(row + 1, lbMelodies->takeItem(row));
    lbMelodies->setCurrentRow(row + 1);
}

void TPlaylistWindow::btnPlayClick() {
    const QListWidgetItem* item = lbMelodies->currentItem();
    if (!item) return;
    const QString path = item->text();
    // Checked before StopPreview, so a missing file leaves a preview that is already running
    // alone.
    if (!QFileInfo(path).isFile()) {
        if (ShowError) ShowError("Specified file does not exist.");
        return;
    }
    StopPreview();
    // OnEnded is attached once, as the same player serves later previews. It clears the flag
    // however playback ended, since its argument is ignored.
    if (!mPlay_) {
        mPlay_ = makePlayer_ ? makePlayer_() : MakeSystemAudioPlayer();
        mPlay_->OnEnded = [this](bool) { previewPlaying_ = false; };
    }
    previewPlaying_ = mPlay_->Play(ToPath(path));
}

void TPlaylistWindow::btnStopClick() {
    StopPreview();
}

void TPlaylistWindow::StopPreview() {
    if (mPlay_) mPlay_->Close();
    previewPlaying_ = false;
}

void TPlaylistWindow::done(int result) {
    // However the window closes (Close, the title bar, Escape), the preview stops.
    StopPreview();
    QDialog::done(result);
}

bool EditMyPlaylist(QWidget* parent, const TSettingsStore& store, std::string_view title,
                    TTranslate translate) {
    TPlaylistWindow window(parent, std::move(translate));
    QStringList list;
    for (const std::string& path : LoadCustomPlayList(store, title)) list << FromPath(path);
    window.SetMelodies(list);
    // The dialog's result is not looked at: Escape keeps the edits just as Close does, and an
    // unchanged or empty list is saved too.
    window.exec();
    std::vector<std::string> saved;
    for (const QString& path : window.Melodies()) saved.push_back(ToPath(path));
    std::string error;
    if (SaveCustomPlayList(store, title, saved, &error)) return true;
    std::cerr << "My Playlist could not be saved: " << error << std::endl;
    return false;
}

}  // namespace lumivale
