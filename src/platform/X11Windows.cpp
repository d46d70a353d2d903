/*
 * Looks up windows over the X connection Qt already holds, so both functions return nothing when
 * the application does not run on X11. The default root comes from setup data the connection
 * keeps, while X11WindowInfo makes two round trips to the server.
 */
#include "platform/X11Windows.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace lumivale {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

template <class Reply>
using TReply = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

std::optional<TX11Window> X11DefaultRoot() {
    xcb_connection_t* c = Connection();
    if (c == nullptr) return std::nullopt;
    char* host = nullptr;
    int display = 0, wanted = 0;
    // A null name makes xcb read DISPLAY. If it cannot be parsed, screen 0 is taken. The host
    // string is allocated by the call and has to be freed here.
    if (xcb_parse_display(nullptr, &host, &display, &wanted) == 0) wanted = 0;
    std::free(host);
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0;
         xcb_screen_next(&it), ++number)
        if (number == wanted)
            return TX11Window{it.data->root, it.data->root,
                              QRect(0, 0, it.data->width_in_pixels, it.data->height_in_pixels)};
    return std::nullopt;
}

// Unlike in TX11Canvas, id 0 does not mean the root here and gives nothing.
std::optional<TX11Window> X11WindowInfo(std::uint64_t id) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(id);
    xcb_generic_error_t* error = nullptr;
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error), &std::free);
    std::free(error);
    if (!geometry) return std::nullopt;
    error = nullptr;
    const TReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), &error),
        &std::free);
    std::free(error);
    // If only the translation fails, the window keeps its size and is placed at (0, 0).
    const QPoint origin = place ? QPoint(place->dst_x, place->dst_y) : QPoint(0, 0);
    return TX11Window{id, geometry->root, QRect(origin, QSize(geometry->width, geometry->height))};
}

}  // namespace lumivale
