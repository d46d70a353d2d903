#pragma once
// One Flash movie on screen: a web view on the main monitor's window, with its own profile
// kept in memory only, showing our page, which runs Ruffle on the movie. The page reports
// through a web channel: the movie's size known, its first frame drawn, its script commands,
// a failure. The view and the profile go with this object.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "slideshow/FlashPlayer.h"

class QWebEngineProfile;

namespace lumivale {

// What the page may call; nothing else of ours is reachable from it.
class TFlashPageHost final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    Q_INVOKABLE void loaded();
    Q_INVOKABLE void firstFrame();
    Q_INVOKABLE void scriptCommand(const QString& command, const QString& args);
    Q_INVOKABLE void failed(const QString& why);

    std::function<void()> OnLoaded, OnFirstFrame;
    std::function<void(const QString&, const QString&)> OnScriptCommand;
    std::function<void(const QString&)> OnFailed;
};

class TRufflePlayer final : public QObject, public TFlashPlayer {
    Q_OBJECT
  public:
    // How long the movie may take to be read before it counts as one that cannot load.
    static constexpr int kLoadWaitMs = 60000;

    // Throws std::runtime_error when Ruffle's files are missing.
    TRufflePlayer(TFlashRequest request, const std::filesystem::path& ruffleFolder);
    ~TRufflePlayer() override;
    bool IsPlaying() const override { return playing_; }

  private:
    void Fail(const QString& why);

    TFlashRequest request_;
    bool playing_ = true;
    bool loaded_ = false;
    bool firstFrame_ = false;
    std::unique_ptr<QWebEngineProfile> profile_;  // outlives the view and its page
    QPointer<QWebEngineView> view_;               // a child of the window: it may go first
    TFlashPageHost host_;
    QTimer loadWait_;
};

}  // namespace lumivale
