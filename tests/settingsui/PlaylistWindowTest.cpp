// The "My Playlist" editor on Qt's offscreen platform: button states, the list operations, the
// preview and how it stops, and the load-show-save round of "Edit My Playlist...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "package/TestPackages.h"
#include "settingsui/PlaylistWindow.h"
#include "sound/PlayListStore.h"

namespace lumivale::test {
namespace {

// Drives the playlist editor through real clicks and keys, with the file chooser, the error
// display and the audio player replaced by test doubles. The fixture's window makes a FakePreview
// through a factory, and what the player is told ends up in the shared PreviewLog. EditMyPlaylist
// runs its own modal loop, so its test acts from a timer set beforehand. The program has its own
// main, because the application must exist before any of these windows is built.
struct PreviewLog {
    std::vector<std::string> Played;
    int Closed = 0;
};

// Stands in for the audio player without making a sound. The window owns the player, so the record
// is kept outside it by reference and can still be read after the player is gone.
class FakePreview final : public TAudioPlayer {
  public:
    explicit FakePreview(PreviewLog& log) : log_(log) {}
    // Notes only the file name, without its folder, and reports success, so that the window counts
    // the preview as playing.
    bool Play(const std::filesystem::path& file) override {
        log_.Played.push_back(file.filename().string());
        return true;
    }
    void Close() override { ++log_.Closed; }
    void SetVolume(int) override {}

  private:
    PreviewLog& log_;
};

class PlaylistWindowTest : public ::testing::Test {
  protected:
    // The factory lambda captures the fixture and reaches preview_ through it, so each player the
    // window makes writes to the same log.
    PlaylistWindowTest()
        : window_(nullptr, {}, [this] { return std::make_unique<FakePreview>(preview_); }) {
        window_.ShowError = [this](const QString& m) { errors_ << m; };
    }
    // The order is delete, delete all, up, down, play, stop. The tests compare all six at once,
    // with a vector of six equal values.
    std::vector<bool> States() const {
        return {window_.btnMelodyDelete->isEnabled(), window_.btnMelodyDelAll->isEnabled(),
                window_.btnMelodyUp->isEnabled(),     window_.btnMelodyDown->isEnabled(),
                window_.btnPlay->isEnabled(),         window_.btnStop->isEnabled()};
    }
    int Row() const { return window_.lbMelodies->currentRow(); }

    ScratchDir dir_;
    PreviewLog preview_;
    QStringList errors_;
    // Declared last, so it is built after the log and the error list and destroyed before them.
    // Its callbacks refer to both, and a player closed during its destruction still finds the log
    // alive.
    TPlaylistWindow window_;
};

TEST_F(PlaylistWindowTest, AddingToAnEmptyListEnablesTheButtonsAndSelectsTheFirstLine) {
    EXPECT_EQ(window_.windowTitle(), "My Playlist");
    EXPECT_EQ(window_.btnMelodyAdd->text(), "Add");
    EXPECT_EQ(window_.size(), QSize(486, 320));
    EXPECT_EQ(States(), std::vector<bool>(6, false));
    // An empty choice must leave the list and the buttons as they were.
    window_.ChooseFiles = [] { return QStringList{}; };  // cancelled
    QTest::mouseClick(window_.btnMelodyAdd, Qt::LeftButton);
    EXPECT_EQ(States(), std::vector<bool>(6, false));
    window_.ChooseFiles = [] { return QStringList{"/music/a.mp3", "/music/b.mid"}; };
    QTest::mouseClick(window_.btnMelodyAdd, Qt::LeftButton);
    EXPECT_EQ(States(), std::vector<bool>(6, true));
    EXPECT_EQ(Row(), 0);
    EXPECT_EQ(window_.Melodies(), (QStringList{"/music/a.mp3", "/music/b.mid"}));
}

TEST_F(PlaylistWindowTest, RemoveKeepsASelectionAndMovesStopAtTheEnds) {
    window_.SetMelodies({"/a", "/b", "/c"});
    window_.lbMelodies->setCurrentRow(2);
    // Row 2 is the last of three, so no line moves up into its place and the selection has to go
    // back to row 1.
    QTest::mouseClick(window_.btnMelodyDelete, Qt::LeftButton);
    EXPECT_EQ(window_.Melodies(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(Row(), 1);  // the new last line
    window_.SetMelodies({"/a", "/b", "/c"});
    window_.lbMelodies->setCurrentRow(0);
    QTest::mouseClick(window_.btnMelodyUp, Qt::LeftButton);  // first line: nothing
    EXPECT_EQ(window_.Melodies(), (QStringList{"/a", "/b", "/c"}));
    QTest::mouseClick(window_.btnMelodyDown, Qt::LeftButton);
    EXPECT_EQ(window_.Melodies(), (QStringList{"/b", "/a", "/c"}));
    EXPECT_EQ(Row(), 1);
    window_.lbMelodies->setCurrentRow(2);
    QTest::mouseClick(window_.btnMelodyDown, Qt::LeftButton);  // last line: nothing
    EXPECT_EQ(window_.Melodies(), (QStringList{"/b", "/a", "/c"}));
    // The selection is still on row 2, which holds /c, because the refused move changed nothing.
    // Moving up swaps /c with /a and the selection follows it to row 1.
    QTest::mouseClick(window_.btnMelodyUp, Qt::LeftButton);
    EXPECT_EQ(window_.Melodies(), (QStringList{"/b", "/c", "/a"}));
    EXPECT_EQ(Row(), 1);
    QTest::mouseClick(window_.btnMelodyDelAll, Qt::LeftButton);
    EXPECT_TRUE(window_.Melodies().isEmpty());
    EXPECT_EQ(States(), std::vector<bool>(6, false));
}

TEST_F(PlaylistWindowTest, PlayNeedsAnExistingFileAndThePreviewStopsHoweverTheWindowCloses) {
    // Four bytes are no playable sound, but the fake player never opens the file; it only has to
    // exist.
    const auto song = dir_.Write("song.wav", Bytes("RIFF"));
    window_.SetMelodies({QString::fromStdString((dir_ / "deleted.wav").string()),
                         QString::fromStdString(song.string())});
    // No row is set first: the error shows that the first line, whose file was never written, is
    // the selected one.
    QTest::mouseClick(window_.btnPlay, Qt::LeftButton);
    EXPECT_EQ(errors_, QStringList{"Specified file does not exist."});
    EXPECT_TRUE(preview_.Played.empty());

    // One window serves all four rounds, so each round shows it again and selects the existing
    // file. The first three ways close the window, while the last presses Stop.
    for (const auto& closeIt : std::vector<std::function<void()>>{
             [this] { window_.close(); },  // the title bar's button
             [this] { QTest::keyClick(&window_, Qt::Key_Escape); },
             [this] { QTest::mouseClick(window_.btnClose, Qt::LeftButton); },
             [this] { QTest::mouseClick(window_.btnStop, Qt::LeftButton); }}) {
        window_.show();
        window_.lbMelodies->setCurrentRow(1);
        QTest::mouseClick(window_.btnPlay, Qt::LeftButton);
        ASSERT_TRUE(window_.PreviewPlaying());
        // The log adds up over the rounds, so the count is taken before stopping and only has to
        // grow, however often Close is called.
        const int closed = preview_.Closed;
        closeIt();
        EXPECT_FALSE(window_.PreviewPlaying());
        EXPECT_GT(preview_.Closed, closed);
    }
    // One play for each of the four rounds; the refused attempt at the missing file added none.
    EXPECT_EQ(preview_.Played.size(), 4u);
}

TEST(EditMyPlaylist, LoadsShowsAndSavesWhenClosedByTheTitleBar) {
    ScratchDir dir;
    const TSettingsStore store(dir.Path());
    // The empty entry in the middle is expected to be gone by the time the editor shows the list.
    ASSERT_TRUE(SaveCustomPlayList(store, "Saver", {"/one.mp3", "", "/three.wav"}));
    QStringList shown;
    // EditMyPlaylist does not return until its window closes, so this has to be queued before the
    // call. It then fires inside the editor's event loop, when the window is up.
    QTimer::singleShot(0, [&shown] {
        auto* window = qobject_cast<TPlaylistWindow*>(QApplication::activeModalWidget());
        if (window == nullptr) {
            // Whatever is open closes, so that the editor's loop ends and the test fails at once.
            ADD_FAILURE() << "the editor is not the active modal window";
            QApplication::closeAllWindows();
            return;
        }
        shown = window->Melodies();
        // Row 0 is /one.mp3; with it deleted, /three.wav is all that closing should save.
        window->lbMelodies->setCurrentRow(0);
        window->btnMelodyDeleteClick();
        window->close();
    });
    EXPECT_TRUE(EditMyPlaylist(nullptr, store, "Saver"));
    EXPECT_EQ(shown, (QStringList{"/one.mp3", "/three.wav"}));
    EXPECT_EQ(LoadCustomPlayListNoWindow(store, "Saver"), std::vector<std::string>{"/three.wav"});
}

TEST(MelodyFilter, EveryEntryBecomesAQtNameFilter) {
    EXPECT_EQ(
        QtNameFilters(kMelodyFilter),
        (QStringList{"Audio Files (*.wav *.mid *.mp3 *wma)", "MIDI Files (*.mid)",
                     "MP3 Files (*.mp3)", "Wave Files (*.wav)", "Windows Media Audio (*wma)"}));
}

}  // namespace
}  // namespace lumivale::test

int main(int argc, char** argv) {
    // Listing the tests runs this too, without the tests' environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable when the application is constructed, so it has to be set
    // before this line.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
