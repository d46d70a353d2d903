/*
 * Plays one Flash movie in a restricted web view. The constructor builds the profile, view and
 * page and begins loading the page, while Start stores the request and gives the movie's bytes to
 * the scheme handler. The page's readiness and Start may come in either order, so both lead to
 * PlayWhenReady, which acts once both have happened. Calls from the page pass through
 * TFlashPageHost to the callbacks that the constructor sets and the destructor clears. After
 * Start, a stop or a failure ends playing_, and whichever comes first is the only one reported.
 */
#include "flashplayer/RufflePlayer.h"

#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "flash/SwfFrameWatch.h"
#include "flashplayer/FlashScheme.h"

namespace lumivale {
namespace {

// Only our own scheme (and the page's in-memory blobs) is ever requested: no network, no files.
class TOwnSchemeOnly final : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != kFlashScheme && scheme != "blob" && scheme != "data") info.block(true);
    }
};

// Our page and nothing else: no navigation away, no windows, no permissions.
class TFlashPage final : public QWebEnginePage {
  public:
    TFlashPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // The query is dropped before comparing, so player.html?a=1 still passes, while a subframe
        // is refused even at the page's own address.
        return isMainFrame && url.adjusted(QUrl::RemoveQuery) == QUrl(kFlashPageUrl);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString&) override {
        // Errors are always printed; other levels only when the variable is set, and an empty
        // value counts as set.
        if (level == ErrorMessageLevel || std::getenv("LUMIVALE_FLASH_CONSOLE"))
            std::cerr << "Flash player: " << message.toStdString() << std::endl;
    }
};

void LockDown(QWebEngineSettings& s) {
    using S = QWebEngineSettings;
    // For PlaybackRequiresUserGesture, off is a permission and not a limit: sound and video may
    // start without a click, which a disabled view could never receive.
    for (const auto off : {S::PluginsEnabled,
                           S::JavascriptCanOpenWindows,
                           S::JavascriptCanAccessClipboard,
                           S::JavascriptCanPaste,
                           S::LocalContentCanAccessRemoteUrls,
                           S::LocalContentCanAccessFileUrls,
                           S::XSSAuditingEnabled,
                           S::ScreenCaptureEnabled,
                           S::HyperlinkAuditingEnabled,
                           S::ErrorPageEnabled,
                           S::FullScreenSupportEnabled,
                           S::AutoLoadIconsForPage,
                           S::TouchIconsEnabled,
                           S::FocusOnNavigationEnabled,
                           S::AllowRunningInsecureContent,
                           S::AllowGeolocationOnInsecureOrigins,
                           S::AllowWindowActivationFromJavaScript,
                           S::ShowScrollBars,
                           S::DnsPrefetchEnabled,
                           S::PdfViewerEnabled,
                           S::NavigateOnDropEnabled,
                           S::SpatialNavigationEnabled,
                           S::PlaybackRequiresUserGesture})
        s.setAttribute(off, false);
    // Here true is the restrictive value: WebRTC may then use public network interfaces only.
    s.setAttribute(S::WebRTCPublicInterfacesOnly, true);
    s.setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
}

}  // namespace

// This and the other calls from the page do nothing while their callback is empty, as it is once
// the player's destructor has cleared it.
void TFlashPageHost::ready() {
    if (OnReady) OnReady();
}
void TFlashPageHost::loaded() {
    if (OnLoaded) OnLoaded();
}
void TFlashPageHost::firstFrame() {
    if (OnFirstFrame) OnFirstFrame();
}
void TFlashPageHost::stopped() {
    if (OnStopped) OnStopped();
}
void TFlashPageHost::scriptCommand(const QString& command, const QString& args) {
    if (OnScriptCommand) OnScriptCommand(command, args);
}
void TFlashPageHost::failed(const QString& why) {
    if (OnFailed) OnFailed(why);
}

TRufflePlayer::TRufflePlayer(QWidget* parent, const std::filesystem::path& ruffleFolder) {
    std::error_code ignored;
    // The error_code form makes an unreadable folder count as missing files. The check comes
    // before the view is made, because a constructor that throws does not run the destructor that
    // deletes the view.
    if (!std::filesystem::is_regular_file(ruffleFolder / "ruffle.js", ignored))
        throw std::runtime_error("Ruffle's files are not in " + ruffleFolder.string());

    // No storage name: kept in memory only, gone with this object.
    profile_ = std::make_unique<QWebEngineProfile>();
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    profile_->setUrlRequestInterceptor(new TOwnSchemeOnly(profile_.get()));
    // The handler starts with an empty movie, since the page is loaded before the movie is known;
    // Start replaces it before playMovie is called.
    scheme_ = new TFlashSchemeHandler(ruffleFolder, QByteArray(), profile_.get());
    profile_->installUrlSchemeHandler(kFlashScheme, scheme_);

    view_ = new QWebEngineView(parent);  // owned by the window, or deleted here
    auto* page = new TFlashPage(profile_.get(), view_);
    LockDown(*page->settings());
    page->setBackgroundColor(Qt::transparent);
    auto* channel = new QWebChannel(page);
    channel->registerObject("host", &host_);
    page->setWebChannel(channel);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setAcceptDrops(false);

    host_.OnReady = [this] {
        ready_ = true;
        PlayWhenReady();
    };
    host_.OnLoaded = [this] {
        loaded_ = true;
        loadWait_.stop();
    };
    host_.OnFirstFrame = [this] {
        // Later reports are dropped, so the request's FirstFrame callback runs at most once.
        if (firstFrame_) return;
        firstFrame_ = true;
        if (request_.FirstFrame) request_.FirstFrame();
    };
    host_.OnStopped = [this] {
        // A stop that follows a failure or an earlier stop is ignored.
        if (!playing_) return;
        playing_ = false;
        loadWait_.stop();
        if (request_.Stopped) request_.Stopped();
    };
    host_.OnScriptCommand = [this](const QString& command, const QString& args) {
        if (request_.ScriptCommand)
            request_.ScriptCommand(command.toStdString(), args.toStdString());
    };
    host_.OnFailed = [this](const QString& why) { Fail(why); };
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Fail("its page ended (status " + QString::number(code) + ")");
            });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) Fail("its page could not be loaded");
    });
    loadWait_.setSingleShot(true);
    connect(&loadWait_, &QTimer::timeout, this, [this] {
        if (!loaded_)
            Fail("the movie was not read within " + QString::number(kLoadWaitMs / 1000) + " s");
    });
    // The load comes after the scheme handler, channel and callbacks are in place, because the
    // page needs the first for its files and the others to report that it is ready.
    page->load(QUrl(kFlashPageUrl));
    view_->show();
}

// Takes effect once: a second call returns before it touches the first request or its movie.
void TRufflePlayer::Start(TFlashRequest request) {
    if (std::exchange(started_, true)) return;
    request_ = std::move(request);
    if (scheme_)
        scheme_->SetMovie(QByteArray(reinterpret_cast<const char*>(request_.Movie.data()),
                                     qsizetype(request_.Movie.size())));
    // The QByteArray above made its own copy of the bytes, so this one is released and the movie
    // is not held twice.
    request_.Movie = {};
    // The window may have deleted the view already. The request is stored by now, so Fail can
    // reach its Failed callback.
    if (!view_) return Fail("its view is gone");
    view_->page()->setBackgroundColor(request_.Transparent ? Qt::transparent : Qt::black);
    const TRect& r = request_.Panel;
    view_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    view_->setEnabled(!request_.Disabled);
    view_->raise();
    // The wait counts from here and not from the page's load, so a player made long before its
    // movie does not time out early.
    loadWait_.start(kLoadWaitMs);
    // Before Start, Fail only keeps the reason and leaves playing_ true, so this second call
    // passes its check and reports it.
    if (!earlyFailure_.isEmpty()) return Fail(earlyFailure_);
    PlayWhenReady();
}

void TRufflePlayer::PlayWhenReady() {
    // asked_ keeps a repeated ready from the page from starting the movie again, and playing_
    // keeps out a movie that has already failed.
    if (!started_ || !ready_ || asked_ || !playing_ || !view_) return;
    asked_ = true;
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // The three flags fill %1 to %3 in one call, and each later arg takes the lowest number left.
    // With flags true, false, true and StillMs 500, the script reads transparent: true, exactFit:
    // false, mute: true, stillMs: 500.
    view_->page()->runJavaScript(
        QStringLiteral("playMovie({transparent: %1, exactFit: %2, mute: %3, stillMs: %4, "
                       "frameCommand: \"%5\"});")
            .arg(flag(request_.Transparent), flag(request_.ExactFit), flag(request_.Mute))
            .arg(request_.StillMs)
            .arg(QLatin1StringView(kFrameCommand.data(), qsizetype(kFrameCommand.size()))));
}

// The callbacks are cleared before the view is deleted, so a late call from the page cannot reach
// a request that is going away. If the window deleted the view first, view_ is null and the delete
// does nothing.
TRufflePlayer::~TRufflePlayer() {
    loadWait_.stop();
    host_.OnReady = nullptr;
    host_.OnLoaded = nullptr;
    host_.OnFirstFrame = nullptr;
    host_.OnStopped = nullptr;
    host_.OnScriptCommand = nullptr;
    host_.OnFailed = nullptr;
    // The view (with its page and channel) before the profile it uses.
    delete view_.data();
    profile_.reset();
}

// Before Start the first reason is kept and later ones are dropped. After it, playing_ lets one
// report through, and is cleared before the callback so that IsPlaying already answers false
// there.
void TRufflePlayer::Fail(const QString& why) {
    if (!started_) {
        // Said when the movie is given: a player made ahead of its item has no one to tell.
        if (earlyFailure_.isEmpty()) earlyFailure_ = why;
        return;
    }
    if (!playing_) return;
    playing_ = false;
    loadWait_.stop();
    if (request_.Failed) request_.Failed(why.toStdString());
}

}  // namespace lumivale
