/*
 * Turns a sound file into interleaved stereo floats that the caller pulls with Read.
 * OpenSoundStream looks at the first bytes and builds either a synthesised MIDI stream or a
 * decoded one. Both constructors return early when a step fails, leaving Ok false, and the
 * destructors then free whatever was made so far. The MIDI stream renders straight into the
 * caller's array, while the decoded one goes through a buffer, because decoded frames seldom match
 * the size asked for.
 */
#include "videoexport/SoundStreams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}
#include <fluidsynth.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

namespace lumivale {
namespace {

// The synthesiser's level, as the saver's MIDI player sets it.
constexpr double kMidiGain = 0.6;
// Notes still sounding when the file ends ring out this long.
constexpr int kMidiTailMs = 1000;
// Used unless the synthesiser's own default sound font names an existing file.
constexpr const char* kFallbackSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A file shorter than four bytes fails the read and so counts as not MIDI.
bool IsMidiFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && std::string_view(magic, 4) == "MThd";
}

class TMidiStream final : public TSoundStream {
  public:
    TMidiStream(const std::filesystem::path& file, int sampleRate) : rate_(sampleRate) {
        settings_ = new_fluid_settings();
        if (!settings_) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
        fluid_settings_setnum(settings_, "synth.gain", kMidiGain);
        // Time is the samples written, not the wall clock.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        synth_ = new_fluid_synth(settings_);
        if (!synth_) return;
        std::string font = kFallbackSoundFont;
        char* name = nullptr;
        // The name comes back as a copy that the caller has to release, hence the fluid_free
        // below.
        if (fluid_settings_dupstr(settings_, "synth.default-soundfont", &name) == FLUID_OK &&
            name) {
            std::error_code error;
            if (std::filesystem::is_regular_file(name, error)) font = name;
            fluid_free(name);
        }
        // The last argument resets the presets, so the channels take their instruments from this
        // font.
        if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
            std::cerr << "The MIDI sound font " << font << " could not be loaded" << std::endl;
            return;
        }
        player_ = new_fluid_player(synth_);
        if (!player_ || fluid_player_add(player_, file.c_str()) != FLUID_OK ||
            fluid_player_play(player_) != FLUID_OK)
            return;
        ok_ = true;
    }
    // The player uses the synthesiser and the synthesiser uses the settings, so they are deleted
    // in that order.
    ~TMidiStream() override {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }
    bool Ok() const { return ok_; }

    std::size_t Read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            // Driven by the samples written, the player may go on ticking past its last
            // event without reporting its end: the last tick ends the file as well.
            const bool over =
                fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING ||
                fluid_player_get_current_tick(player_) >= fluid_player_get_total_ticks(player_);
            if (over) {
                // Set once, when the end is first seen: at a rate of 48000 the tail is 48000
                // frames. It then counts down over as many calls of Read as it takes, and at zero
                // Read comes back short.
                if (tail_ < 0) tail_ = std::int64_t(rate_) * kMidiTailMs / 1000;
                if (tail_ == 0) break;
            }
            // Small blocks let the end of the file be noticed soon after it is reached. A request
            // for 1600 frames goes as 512, 512, 512 and 64.
            std::size_t n = std::min<std::size_t>(frames - done, 512);
            if (tail_ > 0) n = std::min<std::size_t>(n, std::size_t(tail_));
            float* at = out + 2 * done;
            // Left starts at offset 0 and right at offset 1, both with a step of 2, which
            // interleaves them in the one array.
            if (fluid_synth_write_float(synth_, int(n), at, 0, 2, at, 1, 2) != FLUID_OK) break;
            if (tail_ > 0) tail_ -= std::int64_t(n);
            done += n;
        }
        return done;
    }

  private:
    int rate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    // Frames of the tail still to write: -1 while the file plays, 0 when everything is written.
    std::int64_t tail_ = -1;
    bool ok_ = false;
};

class TDecodedStream final : public TSoundStream {
  public:
    TDecodedStream(const std::filesystem::path& file, int sampleRate) {
        if (avformat_open_input(&format_, file.c_str(), nullptr, nullptr) < 0) return;
        if (avformat_find_stream_info(format_, nullptr) < 0) return;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return;
        decoder_ = avcodec_alloc_context3(codec);
        if (!decoder_ ||
            avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar) < 0 ||
            avcodec_open2(decoder_, codec, nullptr) < 0)
            return;
        // Some files give only a number of channels; the resampler needs to know which they are,
        // so the usual layout for that number is taken.
        if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&decoder_->ch_layout, decoder_->ch_layout.nb_channels);
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        // From here on, whatever the file's rate, sample format and channels, the samples come out
        // as interleaved stereo floats at the requested rate.
        if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, sampleRate,
                                &decoder_->ch_layout, decoder_->sample_fmt, decoder_->sample_rate,
                                0, nullptr) < 0 ||
            swr_init(resampler_) < 0)
            return;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        ok_ = packet_ && frame_;
    }
    // These calls accept pointers that are still null, so a stream whose constructor gave up
    // halfway is freed here too.
    ~TDecodedStream() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&resampler_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }
    bool Ok() const { return ok_; }

    std::size_t Read(float* out, std::size_t frames) override {
        while (buffered_.size() < frames * 2 && !ended_) Decode();
        // Frames beyond the request stay in the buffer for the next call; after the end this hands
        // out what is left, then 0.
        const std::size_t n = std::min(frames, buffered_.size() / 2);
        std::copy_n(buffered_.begin(), n * 2, out);
        buffered_.erase(buffered_.begin(), buffered_.begin() + std::ptrdiff_t(n * 2));
        return n;
    }

  private:
    // Decodes what the next packet holds into the buffer; at the file's end, drains.
    void Decode() {
        // The decoder is asked for output first. It gets a new packet only when it reports EAGAIN,
        // so one packet that holds several frames is emptied over several calls.
        const int got = avcodec_receive_frame(decoder_, frame_);
        if (got == 0) {
            Convert(const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
            av_frame_unref(frame_);
            return;
        }
        if (got == AVERROR_EOF) {
            Convert(nullptr, 0);  // what the resampler still holds
            ended_ = true;
            return;
        }
        if (got != AVERROR(EAGAIN)) {
            ended_ = true;  // a broken stream ends where it breaks
            return;
        }
        for (;;) {
            if (av_read_frame(format_, packet_) < 0) {
                // An empty packet tells the decoder that no more input follows. The next calls
                // then fetch the frames it held back, until it reports AVERROR_EOF.
                avcodec_send_packet(decoder_, nullptr);
                return;
            }
            // Packets of other streams, such as a cover picture, are dropped and reading goes on.
            const bool ours = packet_->stream_index == stream_;
            if (ours) avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
            if (ours) return;
        }
    }
    void Convert(const std::uint8_t** in, int count) {
        // This is an upper bound, so the buffer is grown by it and then cut to what was really
        // made. With 100 floats buffered, room for 1200 and 1115 made, the size goes to 2500 and
        // back to 2330. A failed conversion gives a negative count and adds nothing.
        const int room = swr_get_out_samples(resampler_, count);
        if (room <= 0) return;
        const std::size_t at = buffered_.size();
        buffered_.resize(at + std::size_t(room) * 2);
        std::uint8_t* target = reinterpret_cast<std::uint8_t*>(buffered_.data() + at);
        const int made = swr_convert(resampler_, &target, room, in, count);
        buffered_.resize(at + std::size_t(std::max(made, 0)) * 2);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<float> buffered_;
    bool ended_ = false;
    bool ok_ = false;
};

}  // namespace

// The header alone decides: a MIDI file that cannot be synthesised gives nullptr and is not tried
// with the decoder.
std::unique_ptr<TSoundStream> OpenSoundStream(const std::filesystem::path& file, int sampleRate) {
    if (IsMidiFile(file)) {
        auto midi = std::make_unique<TMidiStream>(file, sampleRate);
        if (midi->Ok()) return midi;
        return nullptr;
    }
    auto decoded = std::make_unique<TDecodedStream>(file, sampleRate);
    if (decoded->Ok()) return decoded;
    return nullptr;
}

}  // namespace lumivale
