#include "sound/MpvPlayer.h"
#include "sound/MediaLibraries.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace lumivale {

void TMpvPlayer::TDestroyPlayer::operator()(mpv_handle* mpv) const {
    Mpv().mpv_terminate_destroy(mpv);
}

void TMpvPlayer::TFreeRender::operator()(mpv_render_context* render) const {
    Mpv().mpv_render_context_free(render);
}

TMpvPlayer::TMpvPlayer(TKind kind) : kind_(kind), mpv_(Mpv().mpv_create()) {
    if (!mpv_) throw std::runtime_error("the media player library could not make a player");
    // Only what we hand over is played: no configuration, scripts, or files found beside it,
    // no playlist entries or streams that a file refers to, no address lookups.
    SetOption("config", "no");
    SetOption("load-scripts", "no");
    SetOption("ytdl", "no");
    SetOption("osc", "no");
    SetOption("input-default-bindings", "no");
    SetOption("input-vo-keyboard", "no");
    SetOption("access-references", "no");
    SetOption("sub-auto", "no");
    SetOption("audio-file-auto", "no");
    SetOption("cover-art-auto", "no");
    SetOption("idle", "yes");
    SetOption("keep-open", "no");
    SetOption("terminal", "no");
    SetOption("msg-level", "all=error");
    SetOption("hwdec", "no");
    // The desktop's sound server (PulseAudio, or PipeWire through its PulseAudio service), as
    // for MIDI: no other output is tried, whose libraries would write to stderr on their own.
    SetOption("ao", "pulse");
    if (kind_ == TKind::Audio) {
        SetOption("vid", "no");
        SetOption("vo", "null");
        SetOption("audio-display", "no");
    } else {
        SetOption("vo", "libmpv");
        // The panel's placement decides the picture's shape.
        SetOption("keepaspect", "no");
        // The picture is converted to our pixels by the CPU: the fast conversion.
        SetOption("sws-fast", "yes");
        SetOption("sws-allow-zimg", "no");
    }
    if (Mpv().mpv_initialize(mpv_.get()) < 0)
        throw std::runtime_error("the media player library could not start a player");
    if (kind_ == TKind::Video) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* render = nullptr;
        if (Mpv().mpv_render_context_create(&render, mpv_.get(), params) < 0)
            throw std::runtime_error("the media player library could not render video");
        render_.reset(render);
        // On the library's thread: only a flag, read by the frame clock on the GUI thread.
        Mpv().mpv_render_context_set_update_callback(
            render_.get(),
            [](void* self) {
                static_cast<TMpvPlayer*>(self)->frameDue_.store(true, std::memory_order_release);
            },
            this);
    }
    // On the library's thread: a queued call onto this object's thread, which drops it when
    // this object is gone.
    Mpv().mpv_set_wakeup_callback(
        mpv_.get(),
        [](void* self) {
            auto* player = static_cast<TMpvPlayer*>(self);
            QMetaObject::invokeMethod(
                player, [player] { player->DrainEvents(); }, Qt::QueuedConnection);
        },
        this);
}

TMpvPlayer::~TMpvPlayer() {
    // No callback runs once these return; then the render context goes before the player.
    if (render_) Mpv().mpv_render_context_set_update_callback(render_.get(), nullptr, nullptr);
    Mpv().mpv_set_wakeup_callback(mpv_.get(), nullptr, nullptr);
    render_.reset();
    mpv_.reset();
}

void TMpvPlayer::SetOption(const char* name, const char* value) {
    if (Mpv().mpv_set_option_string(mpv_.get(), name, value) < 0)
        std::cerr << "The media player ignores the option " << name << "=" << value << std::endl;
}

bool TMpvPlayer::Open(const std::filesystem::path& file) {
    const std::string path = std::filesystem::absolute(file).string();
    const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
    current_ = 0;
    awaitingStart_ = true;
    frameDue_ = false;
    if (Mpv().mpv_command(mpv_.get(), command) < 0) {
        awaitingStart_ = false;
        return false;
    }
    return true;
}

void TMpvPlayer::Stop() {
    current_ = 0;
    awaitingStart_ = false;
    const char* command[] = {"stop", nullptr};
    Mpv().mpv_command(mpv_.get(), command);
}

void TMpvPlayer::SetVolume(int volume) {
    double v = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    Mpv().mpv_set_property(mpv_.get(), "volume", MPV_FORMAT_DOUBLE, &v);
}

void TMpvPlayer::SetMute(bool mute) {
    int flag = mute ? 1 : 0;
    Mpv().mpv_set_property(mpv_.get(), "mute", MPV_FORMAT_FLAG, &flag);
}

void TMpvPlayer::SetLoop(bool loop) {
    Mpv().mpv_set_property_string(mpv_.get(), "loop-file", loop ? "inf" : "no");
}

void TMpvPlayer::SetCover(bool cover) {
    Mpv().mpv_set_property_string(mpv_.get(), "keepaspect", cover ? "yes" : "no");
    Mpv().mpv_set_property_string(mpv_.get(), "panscan", cover ? "1.0" : "0.0");
}

bool TMpvPlayer::Render(void* pixels, int width, int height, std::size_t stride) {
    if (!render_ || width <= 0 || height <= 0) return false;
    if (!(Mpv().mpv_render_context_update(render_.get()) & MPV_RENDER_UPDATE_FRAME)) return false;
    int size[2] = {width, height};
    char format[] = "bgr0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    return Mpv().mpv_render_context_render(render_.get(), params) >= 0;
}

std::int64_t TMpvPlayer::DroppedFrames() const {
    std::int64_t dropped = 0, late = 0;
    Mpv().mpv_get_property(mpv_.get(), "frame-drop-count", MPV_FORMAT_INT64, &dropped);
    Mpv().mpv_get_property(mpv_.get(), "decoder-frame-drop-count", MPV_FORMAT_INT64, &late);
    return dropped + late;
}

double TMpvPlayer::FramesPerSecond() const {
    double fps = 0;
    Mpv().mpv_get_property(mpv_.get(), "container-fps", MPV_FORMAT_DOUBLE, &fps);
    return fps;
}

void TMpvPlayer::DrainEvents() {
    // A handler may close or replace this player: what follows checks that it still exists.
    QPointer<TMpvPlayer> alive(this);
    for (;;) {
        const mpv_event* event = Mpv().mpv_wait_event(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE) return;
        switch (event->event_id) {
            case MPV_EVENT_START_FILE: {
                const auto* start = static_cast<const mpv_event_start_file*>(event->data);
                if (awaitingStart_) current_ = start->playlist_entry_id;
                awaitingStart_ = false;
                break;
            }
            case MPV_EVENT_FILE_LOADED: {
                // The picture's size is known only once the first frame is decoded (the
                // reconfiguration below); here only whether the file has a picture at all.
                if (kind_ != TKind::Video || current_ == 0 || !OnVideoSize) break;
                std::int64_t track = 0;
                if (Mpv().mpv_get_property(mpv_.get(), "current-tracks/video/id", MPV_FORMAT_INT64,
                                           &track) < 0)
                    OnVideoSize(0, 0);
                break;
            }
            case MPV_EVENT_VIDEO_RECONFIG: {
                if (kind_ != TKind::Video || current_ == 0 || !OnVideoSize) break;
                std::int64_t w = 0, h = 0;
                Mpv().mpv_get_property(mpv_.get(), "dwidth", MPV_FORMAT_INT64, &w);
                Mpv().mpv_get_property(mpv_.get(), "dheight", MPV_FORMAT_INT64, &h);
                // Reported as unavailable (0 x 0) until the stream is configured, and again
                // when it is taken down: neither says the file has no picture.
                if (w <= 0 || h <= 0) break;
                OnVideoSize(int(std::clamp<std::int64_t>(w, 1, 1 << 16)),
                            int(std::clamp<std::int64_t>(h, 1, 1 << 16)));
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (current_ == 0 || end->playlist_entry_id != current_) break;
                if (end->reason != MPV_END_FILE_REASON_EOF &&
                    end->reason != MPV_END_FILE_REASON_ERROR)
                    break;
                current_ = 0;
                if (end->reason == MPV_END_FILE_REASON_ERROR &&
                    end->error == MPV_ERROR_AO_INIT_FAILED && OnNoSoundServer) {
                    OnNoSoundServer();
                    if (!alive) return;
                }
                if (OnEnded) OnEnded(end->reason == MPV_END_FILE_REASON_EOF);
                break;
            }
            default:
                break;
        }
        if (!alive) return;
    }
}

}  // namespace lumivale
