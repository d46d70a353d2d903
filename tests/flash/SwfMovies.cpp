/*
 * Builds complete Flash movies in memory from a description. The body (stage rectangle, rate,
 * frame count, tags) is put together first, because the file header in front of it states the
 * total length. It is then appended as it is or compressed. The deliberately broken movie starts
 * from the same plain bytes and wraps them in a hand-made zlib stream, so both kinds share one
 * layout.
 */
#include "flash/SwfMovies.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "flash/SwfActions.h"

namespace lumivale::test {
namespace {

// Bits written most significant first, as the header's rectangle is packed.
class BitWriter {
  public:
    // used_ counts the bits taken in the last byte; at 0 a fresh zero byte is started, so an
    // unfinished byte is already padded with zeros. Put(14, 5) writes 01110 and leaves 0x70 with
    // used_ at 5.
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= std::uint8_t(0x80 >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A tag's head holds the code above six bits of size. Size 63 is the mark for a 32-bit size that
// follows, so a body of exactly 63 bytes needs the long form too. Code 9 with 3 bytes gives 9 * 64
// + 3 = 0x0243, stored as 43 02.
void PutTag(std::vector<std::uint8_t>& out, int code, const std::vector<std::uint8_t>& body) {
    if (body.size() < 63) {
        PutU16(out, std::uint32_t(code << 6) | std::uint32_t(body.size()));
    } else {
        PutU16(out, std::uint32_t(code << 6) | 63);
        PutU32(out, std::uint32_t(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

void PutPushString(std::vector<std::uint8_t>& out, const std::string& text) {
    constexpr std::uint8_t kActionPush = 0x96;
    out.push_back(kActionPush);
    // The length counts the type byte and the closing zero as well: 7 for "_root".
    PutU16(out, std::uint32_t(text.size() + 2));
    out.push_back(0);  // the value's type: a string
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// _root.onMouseDown = function() { fscommand("quit"); }
std::vector<std::uint8_t> QuitOnMouseDownActions() {
    constexpr std::uint8_t kActionGetVariable = 0x1C, kActionDefineFunction = 0x9B,
                           kActionSetMember = 0x4F;
    std::vector<std::uint8_t> actions;
    // The stack must hold object, member name and value, in that order, when SetMember runs. A
    // function defined with an empty name is left on the stack as that value.
    PutPushString(actions, "_root");
    actions.push_back(kActionGetVariable);
    PutPushString(actions, "onMouseDown");
    const std::vector<std::uint8_t> body = ScriptCommandAction("quit");
    actions.push_back(kActionDefineFunction);
    PutU16(actions, 1 + 2 + 2);  // an empty name, no parameters, the body's size
    actions.push_back(0);
    PutU16(actions, 0);
    // The function's code follows the record and is not counted in the record's own length of 5.
    PutU16(actions, std::uint32_t(body.size()));
    actions.insert(actions.end(), body.begin(), body.end());
    actions.push_back(kActionSetMember);
    return actions;
}

// Width of a signed field for a value that is not negative: 6400 takes 13 bits plus the sign, 14;
// 0 takes 1.
int BitsFor(std::uint32_t value) {
    int bits = 1;  // the sign bit
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

}  // namespace

std::vector<std::uint8_t> WriteSwf(const SwfMovie& movie) {
    constexpr int kEnd = 0, kShowFrame = 1, kSetBackgroundColor = 9, kDoAction = 12,
                  kFileAttributes = 69;
    constexpr std::uint8_t kActionStop = 0x07, kActionEnd = 0;
    // Twentieths of a pixel: 320 by 240 becomes 6400 by 4800.
    const std::uint32_t w = std::uint32_t(movie.Width) * 20, h = std::uint32_t(movie.Height) * 20;
    const int n = std::max(BitsFor(w), BitsFor(h));
    BitWriter rect;
    rect.Put(std::uint32_t(n), 5);
    for (const std::uint32_t v : {0u, w, 0u, h}) rect.Put(v, n);
    std::vector<std::uint8_t> body = rect.Bytes();
    PutU16(body, std::uint32_t(movie.FramesPerSecond * 256));  // 8.8 fixed point
    PutU16(body, std::uint32_t(movie.Frames));
    if (movie.ActionScript3) PutTag(body, kFileAttributes, {0x08, 0, 0, 0});
    PutTag(body, kSetBackgroundColor,
           {std::uint8_t(movie.Background >> 16), std::uint8_t(movie.Background >> 8),
            std::uint8_t(movie.Background)});
    for (int f = 0; f < movie.Frames; ++f) {
        std::vector<std::uint8_t> actions;
        if (movie.QuitOnMouseDown && f == 0) actions = QuitOnMouseDownActions();
        if (movie.QuitAtLastFrame && f == movie.Frames - 1) {
            const std::vector<std::uint8_t> quit = ScriptCommandAction("quit");
            actions.insert(actions.end(), quit.begin(), quit.end());
        }
        // Goes after the quit command when both fall in one frame.
        if (movie.StopAtFrame == f + 1) actions.push_back(kActionStop);
        if (!actions.empty()) {
            actions.push_back(kActionEnd);
            PutTag(body, kDoAction, actions);
        }
        PutTag(body, kShowFrame, {});
    }
    PutTag(body, kEnd, {});

    constexpr std::uint8_t kVersion = 8;
    std::vector<std::uint8_t> file = {std::uint8_t(movie.Packed ? 'C' : 'F'), 'W', 'S', kVersion};
    // The length is that of the unpacked movie, even when the body is packed.
    PutU32(file, std::uint32_t(8 + body.size()));
    if (!movie.Packed) {
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }
    // Holds the buffer's capacity going in and the packed size coming out, so the unused tail is
    // not copied.
    uLongf size = compressBound(uLong(body.size()));
    std::vector<std::uint8_t> packed(size);
    if (compress(packed.data(), &size, body.data(), uLong(body.size())) != Z_OK)
        throw std::runtime_error("the movie could not be packed");
    file.insert(file.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
    return file;
}

std::vector<std::uint8_t> WriteBrokenPackedSwf(const SwfMovie& movie) {
    SwfMovie plain = movie;
    plain.Packed = false;
    const std::vector<std::uint8_t> swf = WriteSwf(plain);
    const std::vector<std::uint8_t> body(swf.begin() + 8, swf.end());
    std::vector<std::uint8_t> file = {'C', 'W', 'S'};
    file.insert(file.end(), swf.begin() + 3, swf.begin() + 8);  // version and length
    file.insert(file.end(), {0x78, 0x01, 0x00});                // zlib header, a stored block
    // A stored block gives its size and then the complement in 16 bits each, so the body must stay
    // below 65536 bytes.
    PutU16(file, std::uint32_t(body.size()));
    PutU16(file, ~std::uint32_t(body.size()) & 0xFFFF);
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {0x07, 0xFF, 0xFF, 0xFF});  // the last block, of the reserved type
    return file;
}

}  // namespace lumivale::test
