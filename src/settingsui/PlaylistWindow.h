#pragma once
// "My Playlist": the modal editor of the user's own playlist, with a preview player. The
// configuration panel's "Edit My Playlist..." opens it through EditMyPlaylist, which loads the
// list before and saves it after, however the window was closed.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"
#include "sound/AudioPlayer.h"

class QListWidget;
class QPushButton;
class QToolButton;
class QLabel;

namespace lumivale {

// The open dialog's filter, as the system writes it: description|patterns pairs.
inline constexpr std::string_view kMelodyFilter =
    "Audio Files (*.mid;*.mp3;*wma;*.wav)|*.wav;*.mid;*.mp3;*wma|MIDI Files (*.mid)|*.mid|"
    "MP3 Files (*.mp3)|*.mp3|Wave Files (*.wav)|*.wav|Windows Media Audio (*wma)|*wma";
// The same filter as Qt's file dialog takes it: "description (pattern pattern)" per entry.
QStringList QtNameFilters(std::string_view filter);

// Caption translation: English text in, the package's caption out.
using TTranslate = std::function<QString(const QString& english)>;

class TPlaylistWindow final : public QDialog {
    Q_OBJECT
  public:
    TPlaylistWindow(QWidget* parent, TTranslate translate = {},
                    TAudioPlayerFactory makePlayer = {});
    ~TPlaylistWindow() override;

    // The list as shown (full paths), and replacing it (then the buttons are updated).
    QStringList Melodies() const;
    void SetMelodies(const QStringList& paths);
    void UpdateButtons();

    // What the buttons do; the open dialog and the error message can be replaced in tests.
    void btnMelodyAddClick();
    void btnMelodyDeleteClick();
    void btnMelodyDelAllClick();
    void btnMelodyUpClick();
    void btnMelodyDownClick();
    void btnPlayClick();
    void btnStopClick();
    std::function<QStringList()> ChooseFiles;
    std::function<void(const QString& message)> ShowError;

    // Whether the preview plays (until Stop, the end of the file, or the window closes).
    bool PreviewPlaying() const { return previewPlaying_; }

    // Controls, for the tests and the panel's look.
    QListWidget* lbMelodies = nullptr;
    QPushButton* btnMelodyAdd = nullptr;
    QPushButton* btnMelodyDelete = nullptr;
    QPushButton* btnMelodyDelAll = nullptr;
    QToolButton* btnMelodyUp = nullptr;
    QToolButton* btnMelodyDown = nullptr;
    QLabel* lblSoundPreview = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

  public slots:
    void done(int result) override;

  private:
    void StopPreview();

    TAudioPlayerFactory makePlayer_;
    std::unique_ptr<TAudioPlayer> mPlay_;
    bool previewPlaying_ = false;
    QString initialFolder_;
};

// "Edit My Playlist...": reads "My Playlist" of the saver `title` from the store, shows the
// editor modally over `parent`, and saves the list when it closes, whichever way. False when
// the list could not be saved (the reason on stderr).
bool EditMyPlaylist(QWidget* parent, const TSettingsStore& store, std::string_view title,
                    TTranslate translate = {});

}  // namespace lumivale
