#pragma once
// One Flash movie on screen: a web view on a window, with its own profile kept in memory only,
// showing our page, which runs Ruffle. The page is loaded and Ruffle made ready before the
// movie is known; Start gives it the movie. The page reports through a web channel: ready for
// the movie, the movie's size known, its first frame drawn, its root timeline stopped (a watched
// movie), its script commands, a failure.
// The view and the profile go with this object.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "flash/FlashPlayer.h"
#include "flashplayer/FlashScheme.h"

class QWebEngineProfile;

namespace lumivale {

// What the page may call; nothing else of ours is reachable from it.
class TFlashPageHost final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    Q_INVOKABLE void ready();
    Q_INVOKABLE void loaded();
    Q_INVOKABLE void firstFrame();
    Q_INVOKABLE void stopped();
    Q_INVOKABLE void scriptCommand(const QString& command, const QString& args);
    Q_INVOKABLE void failed(const QString& why);

    std::function<void()> OnReady, OnLoaded, OnFirstFrame, OnStopped;
    std::function<void(const QString&, const QString&)> OnScriptCommand;
    std::function<void(const QString&)> OnFailed;
};

class TRufflePlayer final : public QObject, public TFlashPlayer {
    Q_OBJECT
  public:
    // How long the movie may take to be read before it counts as one that cannot load.
    static constexpr int kLoadWaitMs = 60000;

    // The page in a view on `parent`, not placed yet. Throws std::runtime_error when Ruffle's
    // files are missing.
    TRufflePlayer(QWidget* parent, const std::filesystem::path& ruffleFolder);
    ~TRufflePlayer() override;
    // The movie of the request plays on the panel it names (once; its Parent is ignored).
    void Start(TFlashRequest request);
    bool IsPlaying() const override { return playing_; }

  private:
    void Fail(const QString& why);
    void PlayWhenReady();

    TFlashRequest request_;
    bool started_ = false;
    bool ready_ = false;    // the page waits for the movie
    bool asked_ = false;    // the page was given the movie
    QString earlyFailure_;  // the page failed before the movie was given
    bool playing_ = true;
    bool loaded_ = false;
    bool firstFrame_ = false;
    std::unique_ptr<QWebEngineProfile> profile_;  // outlives the view and its page
    QPointer<QWebEngineView> view_;               // a child of the window: it may go first
    QPointer<TFlashSchemeHandler> scheme_;        // the profile's
    TFlashPageHost host_;
    QTimer loadWait_;
};

}  // namespace lumivale
