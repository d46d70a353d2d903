#pragma once
// What the Flash player's private scheme answers for a path: the page itself, one of Ruffle's
// files (a plain name in Ruffle's folder, scripts and WebAssembly only) and the movie; nothing
// else. No web engine needed.
#include <QByteArray>
#include <QString>
#include <filesystem>

namespace lumivale {

// What the scheme answers for a path ("/player.html", "/ruffle/ruffle.js", "/movie.swf"), and
// its MIME type; an empty type when the path is not one of ours.
struct TFlashReply {
    QByteArray Type;
    QByteArray Body;
};
TFlashReply AnswerFlashPath(const QString& path, const std::filesystem::path& ruffleFolder,
                            const QByteArray& movie);

}  // namespace lumivale
