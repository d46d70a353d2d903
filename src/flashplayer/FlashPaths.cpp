#include "flashplayer/FlashPaths.h"

#include <QFile>
#include <QRegularExpression>

namespace lumivale {
namespace {

// Ruffle's files are a handful of scripts and two WebAssembly modules of some 14 MB each.
constexpr qint64 kMaxRuffleFile = 64 * 1024 * 1024;

QByteArray ReadWhole(const QString& name, qint64 limit) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit) return {};
    return file.readAll();
}

}  // namespace

TFlashReply AnswerFlashPath(const QString& path, const std::filesystem::path& ruffleFolder,
                            const QByteArray& movie) {
    if (path == "/player.html")
        return {"text/html", ReadWhole(":/lumivale-flash/player.html", 1 << 20)};
    if (path == "/qwebchannel.js")
        return {"text/javascript", ReadWhole(":/qtwebchannel/qwebchannel.js", 1 << 20)};
    if (path == "/movie.swf") return {"application/x-shockwave-flash", movie};
    // One plain file name inside Ruffle's folder: no sub-folders, no way out of it.
    static const QRegularExpression ruffleFile("^/ruffle/([A-Za-z0-9_-][A-Za-z0-9._-]*)$");
    const QRegularExpressionMatch match = ruffleFile.match(path);
    if (!match.hasMatch()) return {};
    const QString name = match.captured(1);
    QByteArray type;
    if (name.endsWith(".js"))
        type = "text/javascript";
    else if (name.endsWith(".wasm"))
        type = "application/wasm";
    else
        return {};
    const QString file = QString::fromStdString((ruffleFolder / name.toStdString()).string());
    QByteArray body = ReadWhole(file, kMaxRuffleFile);
    if (body.isEmpty()) return {};
    return {type, std::move(body)};
}

}  // namespace lumivale
