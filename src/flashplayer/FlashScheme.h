#pragma once
// The private address scheme of the Flash player's page: it answers only the page itself,
// Ruffle's files from one folder and the movie's bytes, each under a fixed name; anything else
// is not found. Nothing is read from elsewhere on the disk or the network.
#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>

#include "flashplayer/FlashPaths.h"

namespace lumivale {

inline constexpr const char* kFlashScheme = "lumivale-flash";
// The page's address (the one host of the scheme).
inline constexpr const char* kFlashPageUrl = "lumivale-flash://player/player.html";

// Registers the scheme with the web engine's security model (once, before any web engine
// object is made): a secure scheme whose pages may request their own files.
void RegisterFlashScheme();

class TFlashSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    TFlashSchemeHandler(std::filesystem::path ruffleFolder, QByteArray movie, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;
    void SetMovie(QByteArray movie) { movie_ = std::move(movie); }

  private:
    std::filesystem::path ruffleFolder_;
    QByteArray movie_;
};

}  // namespace lumivale
