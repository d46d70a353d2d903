/*
 * Encodes pictures and, if asked, sound into an .mp4 or .webm file through FFmpeg. The constructor
 * opens the encoders, adds their streams and writes the header; AddFrame and AddSamples then feed
 * the encoders, and Encode passes finished packets to the muxer, which interleaves the two
 * streams. Time is counted in frames and samples handed over, not taken from a clock, so the
 * caller has to supply matching amounts of both. Finish drains the encoders and writes the
 * trailer, and has to come last. FFmpeg's error codes become exceptions in Check.
 */
#include "videoexport/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/AsciiCase.h"

namespace lumivale {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg reports failure as a negative code; zero and positive results pass.
void Check(int code, const std::string& what) {
    if (code < 0) throw std::runtime_error(what + ": " + AvError(code));
}

// FFmpeg's free functions take the address of the pointer in order to clear it; here they clear
// only the deleter's own copy.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

bool IsWebm(const std::filesystem::path& file) {
    return LowerAscii(file.extension().string()) == ".webm";
}

}  // namespace

// The constructor, Encode and the open functions share this state; the raw stream pointers belong
// to the format context and go with it.
struct TVideoEncoder::Impl {
    TVideoSettings settings;
    std::filesystem::path file;
    AVFormatContext* format = nullptr;  // owned: freed in the destructor
    bool headerWritten = false;
    bool finished = false;
    CodecPtr video, audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    FramePtr picture, sound;
    PacketPtr packet;
    std::unique_ptr<SwsContext, SwsFree> scaler;
    std::int64_t nextFrame = 0;
    std::int64_t nextSample = 0;
    std::vector<float> pending;  // interleaved stereo not yet encoded

    ~Impl() {
        if (format) {
            // The output file is closed before the context that holds its handle is freed. It is
            // still null when the constructor threw before avio_open.
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void OpenVideo(bool webm) {
        const AVCodec* codec = avcodec_find_encoder_by_name(webm ? "libvpx-vp9" : "libx264");
        if (!codec)
            throw std::runtime_error(std::string("this FFmpeg has no ") +
                                     (webm ? "VP9 (libvpx-vp9)" : "H.264 (libx264)") + " encoder");
        video.reset(avcodec_alloc_context3(codec));
        AVCodecContext& c = *video;
        c.width = settings.Width;
        c.height = settings.Height;
        // One tick is one frame, so a picture's timestamp is simply its number.
        c.time_base = AVRational{1, settings.Fps};
        c.framerate = AVRational{settings.Fps, 1};
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        // A key picture at least every two seconds, for seeking: at 30 frames a second that is
        // every 60 pictures.
        c.gop_size = settings.Fps * 2;
        c.thread_count = 0;  // as many as the machine has
        // Containers such as MP4 keep the codec's headers once for the whole file instead of in
        // the stream. The encoder must know this before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (webm) {
            av_opt_set(c.priv_data, "deadline", "realtime", 0);
            av_opt_set_int(c.priv_data, "cpu-used", 8, 0);
            av_opt_set_int(c.priv_data, "row-mt", 1, 0);
            av_opt_set_int(c.priv_data, "crf", 32, 0);
            // With a bit rate of zero, VP9 encodes to the constant quality set by crf rather than
            // towards a rate.
            c.bit_rate = 0;
        } else {
            Check(av_opt_set(c.priv_data, "preset", settings.Preset.c_str(), 0),
                  "x264 preset \"" + settings.Preset + "\"");
            av_opt_set(c.priv_data, "crf", "20", 0);
        }
        Check(avcodec_open2(&c, codec, nullptr),
              std::string("opening the ") + codec->name + " encoder");
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream) throw std::runtime_error("no memory for the video stream");
        // Only a wish: the muxer may choose another time base when the header is written, which is
        // why Encode rescales the timestamps.
        videoStream->time_base = c.time_base;
        videoStream->avg_frame_rate = c.framerate;
        Check(avcodec_parameters_from_context(videoStream->codecpar, &c), "video parameters");
        picture.reset(av_frame_alloc());
        picture->format = c.pix_fmt;
        picture->width = c.width;
        picture->height = c.height;
        Check(av_frame_get_buffer(picture.get(), 0), "a picture buffer");
        // BGR0 reads four bytes a pixel and ignores the fourth, so alpha has no effect on the
        // video.
        scaler.reset(sws_getContext(c.width, c.height, AV_PIX_FMT_BGR0, c.width, c.height,
                                    c.pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) throw std::runtime_error("no colour conversion to YUV 4:2:0");
    }

    void OpenAudio(bool webm) {
        const AVCodec* codec =
            webm ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            throw std::runtime_error(std::string("this FFmpeg has no ") + (webm ? "Opus" : "AAC") +
                                     " encoder");
        audio.reset(avcodec_alloc_context3(codec));
        AVCodecContext& c = *audio;
        c.sample_rate = kSampleRate;
        c.bit_rate = 160000;
        c.time_base = AVRational{1, kSampleRate};
        av_channel_layout_default(&c.ch_layout, 2);
        // Float samples, planar or interleaved, whichever the encoder takes.
        c.sample_fmt = AV_SAMPLE_FMT_NONE;
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) {
                c.sample_fmt = *f;
                break;
            }
        if (c.sample_fmt == AV_SAMPLE_FMT_NONE)
            throw std::runtime_error(std::string(codec->name) + " takes no float samples");
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(&c, codec, nullptr),
              std::string("opening the ") + codec->name + " encoder");
        audioStream = avformat_new_stream(format, nullptr);
        if (!audioStream) throw std::runtime_error("no memory for the sound stream");
        audioStream->time_base = c.time_base;
        Check(avcodec_parameters_from_context(audioStream->codecpar, &c), "sound parameters");
        sound.reset(av_frame_alloc());
        sound->format = c.sample_fmt;
        sound->sample_rate = c.sample_rate;
        // An encoder that accepts blocks of any size reports a frame size of 0; 1024 is used then.
        sound->nb_samples = c.frame_size > 0 ? c.frame_size : 1024;
        Check(av_channel_layout_copy(&sound->ch_layout, &c.ch_layout), "the stereo layout");
        Check(av_frame_get_buffer(sound.get(), 0), "a sound buffer");
    }

    // Sends one frame (nullptr drains) and writes every packet the encoder gives back.
    void Encode(AVCodecContext& c, AVStream& stream, const AVFrame* frame) {
        Check(avcodec_send_frame(&c, frame), "encoding");
        for (;;) {
            // One frame may give no packet or several, as encoders hold frames back. EAGAIN means
            // that more input is needed, AVERROR_EOF that draining is complete.
            const int got = avcodec_receive_packet(&c, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            Check(got, "encoding");
            // With a frame rate of 30 and a stream time base of 1/15360, for example, timestamp 30
            // becomes 15360: one second either way.
            av_packet_rescale_ts(packet.get(), c.time_base, stream.time_base);
            packet->stream_index = stream.index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            Check(av_interleaved_write_frame(format, packet.get()), "writing " + file.string());
        }
    }

    // Encodes one sound frame from the start of `pending` (padded with silence when short).
    void EncodeSoundFrame(std::size_t available) {
        // The encoder may still hold the buffer of the frame before; this gives a fresh one in
        // that case, so the samples it is reading are not overwritten.
        Check(av_frame_make_writable(sound.get()), "a sound buffer");
        const int n = sound->nb_samples;
        // Mixed tracks can add up to more than full scale, so samples are limited here. With 600
        // floats available and 1024 frames to fill, frames 0 to 299 are sound and the rest
        // silence.
        const auto at = [&](int i, int channel) {
            const std::size_t k = std::size_t(i) * 2 + std::size_t(channel);
            return k < available ? std::clamp(pending[k], -1.0f, 1.0f) : 0.0f;
        };
        if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            for (int ch = 0; ch < 2; ++ch) {
                auto* out = reinterpret_cast<float*>(sound->data[ch]);
                for (int i = 0; i < n; ++i) out[i] = at(i, ch);
            }
        } else {
            auto* out = reinterpret_cast<float*>(sound->data[0]);
            for (int i = 0; i < n; ++i) {
                out[2 * i] = at(i, 0);
                out[2 * i + 1] = at(i, 1);
            }
        }
        sound->pts = nextSample;
        nextSample += n;
        Encode(*audio, *audioStream, sound.get());
        // The padded last frame takes fewer floats than it holds, so no more than the available
        // ones are removed.
        pending.erase(pending.begin(),
                      pending.begin() + std::ptrdiff_t(std::min(available, std::size_t(n) * 2)));
    }
};

bool TVideoEncoder::KnownExtension(const std::filesystem::path& file) {
    const std::string ext = LowerAscii(file.extension().string());
    return ext == ".mp4" || ext == ".webm";
}

TVideoEncoder::TVideoEncoder(const std::filesystem::path& file, const TVideoSettings& settings)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.settings = settings;
    m.file = file;
    if (!KnownExtension(file))
        throw std::invalid_argument(file.string() + ": a video is written to .mp4 or .webm");
    // YUV 4:2:0 stores one colour sample for each 2 x 2 block of pixels.
    if (settings.Width % 2 || settings.Height % 2)
        throw std::invalid_argument("a video's width and height must be even");
    if (settings.Fps < 1 || settings.Fps > 240)
        throw std::invalid_argument("the frame rate must be 1 to 240");
    const bool webm = IsWebm(file);
    // The encoders' statistics are not the user's business; their errors come back as codes.
    av_log_set_level(AV_LOG_ERROR);
    Check(avformat_alloc_output_context2(&m.format, nullptr, webm ? "webm" : "mp4", file.c_str()),
          file.string());
    m.packet.reset(av_packet_alloc());
    m.OpenVideo(webm);
    if (settings.Sound) m.OpenAudio(webm);
    // The file is opened only after the settings were accepted and the encoders opened, so a
    // failure there leaves an existing file untouched.
    Check(avio_open(&m.format->pb, file.c_str(), AVIO_FLAG_WRITE), file.string());
    // The header describes the streams, so they all have to be added before it.
    Check(avformat_write_header(m.format, nullptr), "writing " + file.string());
    m.headerWritten = true;
}

// Does not call Finish: a file abandoned before that gets no trailer.
TVideoEncoder::~TVideoEncoder() = default;

void TVideoEncoder::AddFrame(const TBitmap32& frame) {
    Impl& m = *impl_;
    if (frame.Width() != m.settings.Width || frame.Height() != m.settings.Height)
        throw std::invalid_argument("a frame of the wrong size");
    // The encoder may still refer to the picture before, so its buffer must not be overwritten.
    Check(av_frame_make_writable(m.picture.get()), "a picture buffer");
    const auto* source = reinterpret_cast<const std::uint8_t*>(frame.Bits());
    const int stride = frame.Width() * 4;
    sws_scale(m.scaler.get(), &source, &stride, 0, frame.Height(), m.picture->data,
              m.picture->linesize);
    m.picture->pts = m.nextFrame++;
    m.Encode(*m.video, *m.videoStream, m.picture.get());
}

// Samples may come in any amount; what does not fill a sound frame waits in pending. With sound
// frames of 1024, a first call with 3200 floats encodes 2048 and keeps 1152. Without sound in the
// settings they are dropped.
void TVideoEncoder::AddSamples(std::span<const float> interleaved) {
    Impl& m = *impl_;
    if (!m.audio) return;
    m.pending.insert(m.pending.end(), interleaved.begin(), interleaved.end());
    const std::size_t frame = std::size_t(m.sound->nb_samples) * 2;
    while (m.pending.size() >= frame) m.EncodeSoundFrame(frame);
}

void TVideoEncoder::Finish() {
    Impl& m = *impl_;
    if (m.finished) return;
    // Set before the work, so a second call does nothing even when the first one threw.
    m.finished = true;
    // The null frame starts draining; the encoder accepts no more pictures after it.
    m.Encode(*m.video, *m.videoStream, nullptr);
    if (m.audio) {
        // The rest is shorter than one sound frame, as AddSamples has taken the full ones, so a
        // single padded frame holds it.
        if (!m.pending.empty()) m.EncodeSoundFrame(m.pending.size());
        m.Encode(*m.audio, *m.audioStream, nullptr);
    }
    Check(av_write_trailer(m.format), "writing " + m.file.string());
}

}  // namespace lumivale
