/*
 * Decides whether frames can be written straight into a window's backing-store image, and hands
 * out that image. FindDisplayMemory judges the platform, asking the X server about MIT-SHM under
 * xcb, and DisplayMemoryUsable keeps the answer with its reason. WindowImage starts from that
 * answer and then checks the window's current image on each call, since size, format and scale can
 * differ between calls.
 */
#include "host/DisplayMemory.h"

#include <xcb/xcb.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lumivale {
namespace {

bool XcbHasSharedMemory() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const char name[] = "MIT-SHM";
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name);
    // xcb allocates the reply with malloc and leaves it to the caller to free; it is null when the
    // request failed, so it is tested before present is read.
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->present;
}

struct TDisplayMemoryState {
    bool Usable = false;
    QString Why;
};

TDisplayMemoryState FindDisplayMemory() {
    const QString platform = QGuiApplication::platformName();
    // Comes before the platform checks and so overrides them all; being set is enough, whatever
    // the value.
    if (qEnvironmentVariableIsSet("LUMIVALE_NO_DIRECT_FRAMES"))
        return {false, "turned off by LUMIVALE_NO_DIRECT_FRAMES"};
    if (platform == "xcb") {
        if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
            return {false, "xcb without MIT-SHM (QT_XCB_NO_MITSHM)"};
        if (XcbHasSharedMemory()) return {true, "xcb, MIT-SHM shared-memory image"};
        return {false, "xcb without the MIT-SHM extension"};
    }
    if (platform.startsWith("wayland")) return {true, "wayland shared buffer"};
    if (platform == "offscreen") return {true, "offscreen image"};
    return {false, "platform " + platform};
}

}  // namespace

bool DisplayMemoryUsable(QString* why) {
    // Asked once: the platform and its extensions do not change while the program runs.
    static const TDisplayMemoryState state = FindDisplayMemory();
    if (why) *why = state.Why;
    return state.Usable;
}

QImage* WindowImage(QWidget& window) {
    if (!DisplayMemoryUsable() || !window.isWindow()) return nullptr;
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // The device type is what makes the cast below valid, as a backing store may paint on
    // something other than a QImage.
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // On X11 an opaque window has a visual of depth 24: the server takes the colour bytes and
    // ignores the fourth, so the image Qt keeps premultiplied shows the frame as it is.
    const QImage::Format f = image->format();
    const bool opaqueX11 = f == QImage::Format_ARGB32_Premultiplied &&
                           QGuiApplication::platformName() == "xcb" &&
                           !window.testAttribute(Qt::WA_TranslucentBackground);
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && !opaqueX11) return nullptr;
    // At a pixel ratio of 2 an 800 by 600 window has a 1600 by 1200 image, where window
    // coordinates would address the wrong pixels.
    if (image->size() != window.size() || image->devicePixelRatio() != 1.0) return nullptr;
    // Rows must follow each other without padding: 1920 pixels take exactly 7680 bytes.
    if (image->bytesPerLine() != image->width() * 4) return nullptr;
    return image;
}

}  // namespace lumivale
