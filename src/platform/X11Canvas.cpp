/*
 * Draws finished pictures into an existing X window over a private xcb connection. The constructor
 * checks that the window can take 32-bit RGB pixels unchanged and settles its depth, graphics
 * context and transport. A frame then goes through Buffer, which hands out a slot's image, and
 * Put, which sends it. A put from shared memory leaves the slot Pending, and Sync waits for the
 * server before that slot's memory is written again or freed. ReadEvents drains exposure and
 * destruction events from the same connection.
 */
#include "platform/X11Canvas.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumivale {
namespace {

template <class Reply>
using TReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The library allocates replies with malloc, so they are released with free, not delete. A null
// reply stays an empty pointer, which is how callers see a failed request.
template <class Reply>
TReply<Reply> Owned(Reply* reply) {
    return TReply<Reply>(reply, &std::free);
}

}  // namespace

// Made in the constructor's initialiser list, so a throw from the constructor's body still closes
// the connection, although the canvas's own destructor does not run then. A connection in error
// has to be disconnected as well.
struct TX11Canvas::Connection {
    xcb_connection_t* C = nullptr;
    ~Connection() {
        if (C != nullptr) xcb_disconnect(C);
    }
};

// While Segment is nonzero, Image is only a view of the memory at Address. Otherwise Segment is 0,
// Address is null and Image owns its pixels.
struct TX11Canvas::Slot {
    QImage Image;
    // Shared memory: the segment the image lies in, while it is attached.
    xcb_shm_seg_t Segment = 0;
    void* Address = nullptr;
    bool Pending = false;  // a put the server may still be reading
};

TX11Canvas::TX11Canvas(std::uint64_t window) : c_(std::make_unique<Connection>()) {
    int screenNumber = 0;
    c_->C = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_->C))
        throw std::runtime_error("no X display to draw on (DISPLAY)");
    xcb_connection_t* c = c_->C;
    // A daemon runs one hack per X screen, each with DISPLAY naming its screen: the root is
    // that screen's, and a given window must lie on it (X never moves a window between
    // screens).
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screen 0 takes no step and screen 1 takes one. rem falls with each step, so a number past
    // the last screen ends at rem 0 and throws below.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem <= 0) throw std::runtime_error("no X screen to draw on (DISPLAY)");
    root_ = screens.data->root;
    // X ids have 32 bits. Without this test the cast below would cut 0x100000005 down to 5 and
    // pick a different window.
    if (window > 0xFFFFFFFFu)
        throw std::runtime_error("there is no window " + std::to_string(window) + " to draw into");
    window_ = window == 0 ? root_ : static_cast<std::uint32_t>(window);
    const auto geometry = Owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr));
    const auto attributes =
        Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr));
    if (!geometry || !attributes)
        throw std::runtime_error("there is no window " + std::to_string(window) + " to draw into");
    if (geometry->root != root_)
        throw std::runtime_error("window " + std::to_string(window) +
                                 " lies on another X screen than DISPLAY names");
    depth_ = geometry->depth;
    const auto origin = Owned(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window_, root_, 0, 0), nullptr));
    place_ = QRect(origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint(0, 0),
                   QSize(geometry->width, geometry->height));

    // The window's visual must keep red, green and blue in the bytes a 32-bit pixel of ours has
    // them in, and its depth must be stored in 32-bit units.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Only the inner loop breaks on a match; the two outer loops stop because their conditions
    // test visual.
    const xcb_visualtype_t* visual = nullptr;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0 && !visual; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0 && !visual;
             xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual) {
                    visual = v.data;
                    break;
                }
    int bitsPerPixel = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == depth_) bitsPerPixel = f.data->bits_per_pixel;
    // The first byte of a 16-bit 1 is 1 only on a little-endian machine. RGB32 pixels are
    // host-order words, so the server's image byte order has to match the host's for them to be
    // sent without swapping.
    const bool littleEndian = [] {
        const std::uint16_t one = 1;
        return *reinterpret_cast<const std::uint8_t*>(&one) == 1;
    }();
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual->red_mask != 0xFF0000u || visual->green_mask != 0xFF00u ||
        visual->blue_mask != 0xFFu || bitsPerPixel != 32 || (depth_ != 24 && depth_ != 32) ||
        (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        throw std::runtime_error("window " + std::to_string(window) + " has pixels of depth " +
                                 std::to_string(depth_) +
                                 " that the saver cannot draw (it needs 24-bit true colour)");

    gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // Exposure and destruction of the window are heard on this connection; other clients
    // keep their own event masks on it.
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &events);

    // An answer shows only that the server has the extension. Whether it can reach our memory is
    // found out in Buffer, at the first attach.
    const auto shm = Owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    shm_ = shm != nullptr;
    // The limit is counted in 4-byte units: 65535 units are 262140 bytes.
    maxRequestBytes_ = xcb_get_maximum_request_length(c) * 4u;
    xcb_flush(c);
}

// The slots go first, while the connection is still open to take their detach requests; c_
// disconnects after this body. In the clear, a width and height of 0 reach to the window's far
// edges, and the 1 asks for expose events. The flush is needed because xcb only queues these
// requests.
TX11Canvas::~TX11Canvas() {
    for (auto& [number, slot] : slots_) Release(*slot);
    if (c_->C != nullptr && !xcb_connection_has_error(c_->C)) {
        // The window's owner draws it again: our last picture does not stay behind.
        xcb_clear_area(c_->C, 1, window_, 0, 0, 0, 0);
        xcb_free_gc(c_->C, gc_);
        xcb_flush(c_->C);
    }
}

// The order matters: Sync ends the server's reading, the image is dropped before its memory, and
// only then do both sides detach. A released slot is back in its first state, so Buffer can fill
// it again.
void TX11Canvas::Release(Slot& slot) {
    Sync(slot);
    slot.Image = QImage();
    if (slot.Segment != 0) {
        xcb_shm_detach(c_->C, slot.Segment);
        slot.Segment = 0;
    }
    if (slot.Address != nullptr) {
        shmdt(slot.Address);
        slot.Address = nullptr;
    }
}

// Only puts from shared memory set Pending. A plain put carries its pixels in the request, so such
// a slot returns at once without a round trip.
void TX11Canvas::Sync(Slot& slot) {
    if (!slot.Pending) return;
    // A round trip: once its answer is back, the server has done the put before it.
    std::free(xcb_get_input_focus_reply(c_->C, xcb_get_input_focus(c_->C), nullptr));
    slot.Pending = false;
}

// At an unchanged size the same image comes back with its last picture. A new size drops the old
// memory, so pixel pointers taken earlier become invalid, and a new plain image starts with
// undefined pixels. Callers must paint through the returned reference: Put sends the segment, so
// pixels in a detached copy of the image would not be shown.
QImage& TX11Canvas::Buffer(int number, QSize size) {
    auto& owned = slots_[number];
    if (!owned) owned = std::make_unique<Slot>();
    Slot& slot = *owned;
    Sync(slot);
    if (slot.Image.size() == size) return slot.Image;
    Release(slot);
    // Rows of 4-byte pixels need no padding, so 1920 x 1080 takes 8294400 bytes. The product is
    // formed in size_t, so it does not overflow int.
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4u;
    if (shm_ && bytes > 0) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
            const xcb_shm_seg_t segment = xcb_generate_id(c_->C);
            // The checked attach waits for the server's verdict. By the time the segment is marked
            // for removal below, the server has attached it or refused.
            xcb_generic_error_t* error =
                xcb_request_check(c_->C, xcb_shm_attach_checked(c_->C, segment, id, false));
            if (error == nullptr) {
                slot.Segment = segment;
                slot.Address = address;
                slot.Image = QImage(static_cast<uchar*>(address), size.width(), size.height(),
                                    size.width() * 4, QImage::Format_RGB32);
            } else {
                std::free(error);
                shmdt(address);
                shm_ = false;  // a server that cannot reach our memory (over the network)
            }
        } else {
            shm_ = false;
        }
        // Marked for removal at once: the segment goes with the last process that holds it.
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
    // Reached without shared memory or after it failed. Since shm_ is then off, later slots come
    // straight here, while slots that already have a segment keep using it.
    if (slot.Image.isNull()) slot.Image = QImage(size, QImage::Format_RGB32);
    return slot.Image;
}

// A slot that Buffer has not filled is ignored. The transport follows the slot's own Segment
// rather than shm_, which may have been turned off since.
void TX11Canvas::Put(int number, QPoint at) {
    const auto it = slots_.find(number);
    if (it == slots_.end() || it->second->Image.isNull()) return;
    Slot& slot = *it->second;
    const QImage& image = slot.Image;
    const auto w = static_cast<std::uint16_t>(image.width());
    const auto h = static_cast<std::uint16_t>(image.height());
    if (slot.Segment != 0) {
        xcb_shm_put_image(c_->C, window_, gc_, w, h, 0, 0, w, h, static_cast<std::int16_t>(at.x()),
                          static_cast<std::int16_t>(at.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          slot.Segment, 0);
        // The put asks for no completion event, so this flag is the only record that the server
        // may still be reading.
        slot.Pending = true;
    } else {
        // In bands of rows that each fit one request.
        const std::uint32_t rowBytes = std::uint32_t(w) * 4u;
        // The 64 bytes leave room for the request header. With a limit of 262140 bytes and a width
        // of 1920, a row is 7680 bytes and 34 rows fit, so 1080 rows go out in 32 requests, the
        // last with 26 rows. The minimum of 1 keeps the loop advancing.
        const int rows = std::max<int>(1, int((maxRequestBytes_ - 64u) / std::max(1u, rowBytes)));
        for (int y = 0; y < h; y += rows) {
            const int band = std::min(rows, h - y);
            xcb_put_image(c_->C, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, w,
                          static_cast<std::uint16_t>(band), static_cast<std::int16_t>(at.x()),
                          static_cast<std::int16_t>(at.y() + y), 0, depth_,
                          rowBytes * std::uint32_t(band), image.constScanLine(y));
        }
    }
    xcb_flush(c_->C);
}

// Asks the server anew on each call. If the root's geometry cannot be read either, the list stays
// empty.
std::vector<QRect> TX11Canvas::Monitors() const {
    std::vector<QRect> monitors;
    xcb_connection_t* c = c_->C;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        const auto version =
            Owned(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // Monitors came with RandR 1.5.
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            const auto reply = Owned(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root_, 1), nullptr));
            if (reply)
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                     xcb_randr_monitor_info_next(&it))
                    monitors.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
        }
    }
    if (monitors.empty()) {
        const auto geometry = Owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, root_), nullptr));
        if (geometry) monitors.emplace_back(0, 0, geometry->width, geometry->height);
    }
    return monitors;
}

int TX11Canvas::Fd() const {
    return xcb_get_file_descriptor(c_->C);
}

// Polls until xcb's queue is empty, since a reply awaited elsewhere may already have pulled events
// off the socket. Gone also reports a lost connection, tested before and after the loop because
// polling can discover it. Moves and resizes fall to the default case, so place_ keeps what the
// constructor read.
TX11Canvas::TEvents TX11Canvas::ReadEvents() {
    TEvents events;
    if (xcb_connection_has_error(c_->C)) {
        events.Gone = true;
        return events;
    }
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c_->C)) {
        const auto event = Owned(raw);
        // The top bit marks events sent by another client; masking it lets 0x8C count as 12, an
        // expose.
        switch (raw->response_type & 0x7F) {
            case XCB_EXPOSE: {
                const auto* e = reinterpret_cast<const xcb_expose_event_t*>(raw);
                if (e->window == window_)
                    events.Exposed.emplace_back(e->x, e->y, e->width, e->height);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(raw);
                if (e->window == window_) events.Gone = true;
                break;
            }
            default:
                break;
        }
    }
    if (xcb_connection_has_error(c_->C)) events.Gone = true;
    return events;
}

}  // namespace lumivale
