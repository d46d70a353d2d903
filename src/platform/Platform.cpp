/*
 * Tells whether Qt runs on Wayland and whether an address may be opened.
 */
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace lumivale {

bool IsWaylandPlatform() {
    return QGuiApplication::instance() != nullptr &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool IsOpenableAddress(const std::string& utf8Url) {
    const QUrl url(QString::fromStdString(utf8Url), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto") return !url.path().isEmpty();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace lumivale
