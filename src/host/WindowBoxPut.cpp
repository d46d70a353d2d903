#include "host/WindowBoxPut.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace lumivale {
namespace {

xcb_connection_t* Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// Whether the server stores pixels of this depth in 32-bit units, in our byte order.
bool ThirtyTwoBitPixels(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) !=
        (std::endian::native == std::endian::little))
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
    return false;
}

}  // namespace

// The segment holds a ring of buffers, one frame's boxes each. Every kGroup frames a request is
// sent whose answer tells that the server has read the buffers of those frames; a buffer is
// written again kBuffers frames later, by when that answer has long come.
constexpr int kBuffers = 8;
constexpr int kGroup = 4;
static_assert(kBuffers % kGroup == 0 && kBuffers >= 2 * kGroup);

struct TWindowBoxPut::TState {
    xcb_connection_t* C = nullptr;
    xcb_shm_seg_t Segment = 0;
    std::uint32_t* Address = nullptr;
    std::size_t Capacity = 0;  // pixels of one buffer
    int Next = 0;
    // The request after each group of buffers, while its answer is outstanding.
    xcb_get_input_focus_cookie_t Done[kBuffers / kGroup] = {};
    bool Pending[kBuffers / kGroup] = {};
    // The graphics context, made for the window it draws into.
    xcb_gcontext_t Gc = 0;
    xcb_window_t GcWindow = 0;
    std::uint8_t Depth = 0;

    void Wait(int group) {
        if (!Pending[group]) return;
        std::free(xcb_get_input_focus_reply(C, Done[group], nullptr));
        Pending[group] = false;
    }
    void ReleaseSegment(bool connected) {
        for (int g = 0; g < kBuffers / kGroup; ++g) {
            if (connected) Wait(g);
            Pending[g] = false;
        }
        if (connected && Segment != 0) xcb_shm_detach(C, Segment);
        Segment = 0;
        if (Address != nullptr) shmdt(Address);
        Address = nullptr;
        Capacity = 0;
        Next = 0;
    }
};

TWindowBoxPut::TWindowBoxPut() = default;

TWindowBoxPut::~TWindowBoxPut() {
    // Once the application is gone, so is its connection (and with it the server's side).
    if (!s_) return;
    const bool connected = Connection() == s_->C;
    s_->ReleaseSegment(connected);
    if (connected && s_->Gc != 0) xcb_free_gc(s_->C, s_->Gc);
    if (connected) xcb_flush(s_->C);
}

bool TWindowBoxPut::Ready(QWidget& window, const QImage& image) {
    if (unusable_) return false;
    // The application's connection lasts as long as the application.
    xcb_connection_t* c = s_ ? s_->C : Connection();
    if (!c) {
        unusable_ = true;
        return false;
    }
    if (!s_) {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (!shm || !shm->present) {
            unusable_ = true;
            return false;
        }
        s_ = std::make_unique<TState>();
        s_->C = c;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (s_->GcWindow != id) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        const std::uint8_t depth = geometry ? geometry->depth : 0;
        std::free(geometry);
        if (depth != 24 || !ThirtyTwoBitPixels(c, depth)) {
            unusable_ = true;
            return false;
        }
        if (s_->Gc != 0) xcb_free_gc(c, s_->Gc);
        s_->Gc = xcb_generate_id(c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(c, s_->Gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        s_->GcWindow = id;
        s_->Depth = depth;
    }
    // A buffer holds an eighth of the image: where more than that changes, Qt's flush costs
    // about as much.
    const std::size_t capacity =
        std::max<std::size_t>(std::size_t(image.width()) * std::size_t(image.height()) / 8, 4096);
    if (s_->Address == nullptr || s_->Capacity != capacity) {
        if (s_->Address != nullptr) s_->ReleaseSegment(true);
        const std::size_t bytes = capacity * kBuffers * sizeof(std::uint32_t);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        bool attached = false;
        if (address != reinterpret_cast<void*>(-1)) {
            const xcb_shm_seg_t segment = xcb_generate_id(c);
            xcb_generic_error_t* error =
                xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, false));
            if (error == nullptr) {
                s_->Segment = segment;
                s_->Address = static_cast<std::uint32_t*>(address);
                s_->Capacity = capacity;
                attached = true;
            } else {
                std::free(error);
                shmdt(address);
            }
        }
        // Marked for removal at once: the segment goes with the last process that holds it.
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        if (!attached) {
            // A server that cannot reach our memory (over the network).
            unusable_ = true;
            return false;
        }
    }
    return true;
}

bool TWindowBoxPut::Put(QWidget& window, const QImage& image, const std::vector<TRect>& boxes) {
    if (image.depth() != 32 || image.bytesPerLine() != image.width() * 4) return false;
    const TRect bounds = TRect::FromSize(image.width(), image.height());
    std::size_t pixels = 0;
    for (const TRect& box : boxes) {
        const TRect r = box.Intersect(bounds);
        if (!r.IsEmpty()) pixels += std::size_t(r.Width()) * std::size_t(r.Height());
    }
    if (pixels == 0) return true;
    if (!Ready(window, image) || pixels > s_->Capacity) return false;
    TState& s = *s_;
    const int buffer = s.Next;
    if (buffer % kGroup == 0) s.Wait(buffer / kGroup);
    std::uint32_t* const start = s.Address + std::size_t(buffer) * s.Capacity;
    std::uint32_t* out = start;
    const auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
    const std::size_t stride = std::size_t(image.width());
    for (const TRect& box : boxes) {
        const TRect r = box.Intersect(bounds);
        if (r.IsEmpty()) continue;
        const auto w = std::size_t(r.Width());
        std::uint32_t* const first = out;
        for (std::int32_t y = r.Top; y < r.Bottom; ++y, out += w)
            std::memcpy(out, bits + std::size_t(y) * stride + std::size_t(r.Left),
                        w * sizeof(std::uint32_t));
        const auto bw = static_cast<std::uint16_t>(r.Width());
        const auto bh = static_cast<std::uint16_t>(r.Height());
        xcb_shm_put_image(s.C, s.GcWindow, s.Gc, bw, bh, 0, 0, bw, bh,
                          static_cast<std::int16_t>(r.Left), static_cast<std::int16_t>(r.Top),
                          s.Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.Segment,
                          static_cast<std::uint32_t>((first - s.Address) * sizeof(std::uint32_t)));
        ++puts_;
    }
    if (buffer % kGroup == kGroup - 1) {
        s.Done[buffer / kGroup] = xcb_get_input_focus(s.C);
        s.Pending[buffer / kGroup] = true;
    }
    s.Next = (buffer + 1) % kBuffers;
    xcb_flush(s.C);
    return true;
}

}  // namespace lumivale
