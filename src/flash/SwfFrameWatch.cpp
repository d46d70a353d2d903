/*
 * Rewrites a movie so that each frame of its root timeline runs one more script command, and works
 * out how long a silence means that it stopped. The header is checked and a packed body unpacked,
 * then the tags are copied one by one, with the new action put in front of each ShowFrame. The
 * result is a plain movie with its length written anew. A movie that cannot be watched gives
 * nothing.
 */
#include "flash/SwfFrameWatch.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "flash/FlashMessages.h"
#include "flash/SwfActions.h"

namespace lumivale {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr int kTagEnd = 0, kTagShowFrame = 1, kTagDoAction = 12, kTagFileAttributes = 69,
              kTagDoAbc = 72, kTagDoAbcNamed = 82;
constexpr std::uint8_t kActionScript3 = 0x08;  // a flag of FileAttributes

// Low byte first; the callers check the bounds beforehand.
std::uint32_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return ReadU16(b, at) | ReadU16(b, at + 2) << 16;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The body of a packed movie, at most `limit` bytes of it (grown as it unpacks, so that a length
// the header only claims costs nothing); nothing when it does not unpack.
std::optional<std::vector<std::uint8_t>> Inflate(std::span<const std::uint8_t> in,
                                                 std::size_t limit) {
    constexpr std::size_t kStep = 1 << 20;
    std::vector<std::uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(in.data());
    // zlib counts its input in an unsigned int, so the size is capped before the cast.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 1u << 30));
    int status = Z_OK;
    // Input that runs out shows as Z_BUF_ERROR and ends the loop; at the limit the status may
    // still be Z_OK.
    while (status == Z_OK && out.size() < limit) {
        const std::size_t had = out.size();
        out.resize(std::min(limit, had + kStep));
        z.next_out = out.data() + had;
        z.avail_out = static_cast<uInt>(out.size() - had);
        status = inflate(&z, Z_SYNC_FLUSH);
        out.resize(out.size() - z.avail_out);
    }
    inflateEnd(&z);
    // A stream cut short gives what it held.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return std::nullopt;
    return out;
}

// The DoAction tag that says the frame was entered.
std::vector<std::uint8_t> FrameAction() {
    std::vector<std::uint8_t> action = ScriptCommandAction(kFrameCommand);
    action.push_back(0);  // the end of the actions
    std::vector<std::uint8_t> tag;
    // Code and size share 16 bits, the size in the low 6, where 63 would announce a longer header.
    // The action here has 30 bytes, so the value is 12 * 64 + 30 = 798.
    PutU16(tag, std::uint32_t(kTagDoAction << 6) | std::uint32_t(action.size()));
    tag.insert(tag.end(), action.begin(), action.end());
    return tag;
}

}  // namespace

std::optional<TWatchedMovie> WatchRootFrames(std::span<const std::uint8_t> movie) {
    if (movie.size() < kHeaderBytes) return std::nullopt;
    const bool packed = movie[0] == 'C' && movie[1] == 'W' && movie[2] == 'S';
    const bool plain = movie[0] == 'F' && movie[1] == 'W' && movie[2] == 'S';
    const std::uint8_t version = movie[3];
    // Script commands of frame actions came with version 3.
    if ((!packed && !plain) || version < 3) return std::nullopt;
    // The length counts the whole unpacked file with its header; less those 8 bytes, it bounds the
    // unpacking.
    const std::uint32_t length = ReadU32(movie, 4);
    if (length < kHeaderBytes || length > kMaxFlashPayload) return std::nullopt;

    std::vector<std::uint8_t> unpacked;
    std::span<const std::uint8_t> body = movie.subspan(kHeaderBytes);
    if (packed) {
        auto inflated = Inflate(body, length - kHeaderBytes);
        if (!inflated) return std::nullopt;
        unpacked = std::move(*inflated);
        body = unpacked;
    }
    if (body.empty()) return std::nullopt;
    // The rectangle is a 5-bit field width, then four fields of that width, rounded up to whole
    // bytes: a width of 15 gives 65 bits, so 9 bytes, and the tags start at 13.
    const std::size_t rectBytes = (5 + 4 * std::size_t(body[0] >> 3) + 7) / 8;
    const std::size_t tagsStart = rectBytes + 4;  // then the frame rate and count
    if (body.size() < tagsStart) return std::nullopt;

    // A root of one frame has nowhere to go: what moves plays in its clips.
    if (ReadU16(body, rectBytes + 2) < 2) return std::nullopt;
    TWatchedMovie watched;
    // The rate is stored in 256ths: 6144 means 24 frames a second.
    watched.FramesPerSecond = ReadU16(body, rectBytes) / 256.0;
    const std::vector<std::uint8_t> frameAction = FrameAction();
    std::vector<std::uint8_t> tags;
    bool framed = false;
    std::size_t at = tagsStart;
    // Only the root's own tags are walked: the frames of a clip lie inside the tag that defines it
    // and are copied with it unchanged.
    while (at + 2 <= body.size()) {
        const std::uint32_t head = ReadU16(body, at);
        const int code = int(head >> 6);
        std::size_t size = head & 63, headSize = 2;
        if (size == 63) {
            if (at + 6 > body.size()) break;
            size = ReadU32(body, at + 2);
            headSize = 6;
        }
        const std::size_t end = at + headSize + size;
        if (end > body.size() || end < at) break;  // cut short: the rest as it is
        if (code == kTagDoAbc || code == kTagDoAbcNamed ||
            (code == kTagFileAttributes && size >= 1 && (body[at + 2] & kActionScript3)))
            return std::nullopt;
        if (code == kTagShowFrame) {
            // In front of ShowFrame, the action belongs to the frame which that tag completes.
            tags.insert(tags.end(), frameAction.begin(), frameAction.end());
            framed = true;
        }
        tags.insert(tags.end(), body.begin() + std::ptrdiff_t(at),
                    body.begin() + std::ptrdiff_t(end));
        at = end;
        if (code == kTagEnd) break;
    }
    if (!framed) return std::nullopt;
    // What the loop left, such as a tag cut short or bytes after the end tag, follows unchanged.
    tags.insert(tags.end(), body.begin() + std::ptrdiff_t(at), body.end());

    const std::size_t total = kHeaderBytes + tagsStart + tags.size();
    if (total > kMaxFlashPayload) return std::nullopt;
    watched.Movie = {'F', 'W', 'S', version};
    watched.Movie.reserve(total);
    PutU32(watched.Movie, std::uint32_t(total));
    watched.Movie.insert(watched.Movie.end(), body.begin(),
                         body.begin() + std::ptrdiff_t(tagsStart));
    watched.Movie.insert(watched.Movie.end(), tags.begin(), tags.end());
    return watched;
}

std::int32_t StillMsFor(double framesPerSecond) {
    // Put this way round, the test also catches a rate that is not a number.
    if (!(framesPerSecond > 0)) return 10000;
    // At 24 frames a second, 84 ms are raised to 1000; at 1 the result is 2000; at 0.1, 20000 is
    // cut to 10000.
    return std::int32_t(std::clamp(std::ceil(2000.0 / framesPerSecond), 1000.0, 10000.0));
}

}  // namespace lumivale
