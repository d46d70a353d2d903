/*
 * Decodes a GIF one frame at a time through giflib, drawing each frame onto a canvas, screen_,
 * that carries over to the next. giflib pulls its bytes through ReadGifBytes from a TGifInput,
 * which serves a memory block or a buffered source. ReadUpToImage walks the records and gathers
 * the delay, disposal and transparent index of the coming frame; NextFrame then disposes of the
 * last frame, draws the new one and clears those values. Restart opens the input again from its
 * beginning on a cleared canvas. Read failures reach the caller as TImageError.
 */
#include "render/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "render/ImageDecoding.h"

namespace lumivale {

namespace {

constexpr std::size_t kSourceBufferBytes = 64 * 1024;

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "unknown error " + std::to_string(code);
}

// Rows of an interlaced frame come in four passes: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::int32_t InterlacedRow(std::int32_t i, std::int32_t height) {
    constexpr std::array<std::int32_t, 4> start{0, 4, 2, 1}, step{8, 8, 4, 2};
    for (std::size_t pass = 0; pass < 4; ++pass) {
        // The rows of this pass, rounded up. A height of 10 gives passes of 2, 1, 2 and 5 rows: i
        // = 3 loses 2, then 1, is 0 in the third pass and gives row 2.
        const std::int32_t rows =
            height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (i < rows) return start[pass] + i * step[pass];
        i -= rows;
    }
    return height;  // not reached for i < height
}

}  // namespace

TGifInput TGifInput::FromBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    TGifInput in;
    in.size_ = bytes ? bytes->size() : 0;
    in.bytes_ = std::move(bytes);
    return in;
}

TGifInput TGifInput::FromSource(std::shared_ptr<const ByteSource> source, std::uint64_t offset,
                                std::uint64_t size) {
    TGifInput in;
    in.source_ = std::move(source);
    in.offset_ = offset;
    in.size_ = size;
    return in;
}

// Fills out completely unless the input ends first, so a short count means the end. For a source,
// at_ counts what has been fetched, which runs ahead of what has been handed out by the rest of
// the buffer.
std::size_t TGifInput::Read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (bytes_) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, size_ - at_));
            if (n == 0) break;
            std::memcpy(out.data() + done, bytes_->data() + at_, n);
            at_ += n;
            done += n;
            continue;
        }
        if (bufferAt_ == buffered_) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kSourceBufferBytes, size_ - at_));
            if (n == 0) break;
            buffer_.resize(kSourceBufferBytes);
            source_->ReadAt(offset_ + at_, std::span<std::uint8_t>(buffer_.data(), n));
            at_ += n;
            buffered_ = n;
            bufferAt_ = 0;
        }
        const std::size_t n = std::min(out.size() - done, buffered_ - bufferAt_);
        std::memcpy(out.data() + done, buffer_.data() + bufferAt_, n);
        bufferAt_ += n;
        done += n;
    }
    return done;
}

// Delays of 0 and 1 hundredths become 100 ms; 2 gives 20 ms.
std::int32_t GifDelayMs(std::int32_t delayCs) {
    return delayCs <= 1 ? 100 : delayCs * 10;
}

// Owns the giflib handle and closes it. It lives on the heap, as readContext_ keeps the address of
// ReadError, which must stay put when gif_ takes ownership.
struct TGifDecoder::TState {
    GifFileType* File = nullptr;
    std::string ReadError;  // what the input said when giflib's read failed
    ~TState() {
        if (File != nullptr) DGifCloseFile(File, nullptr);
    }
};

namespace {

int ReadGifBytes(GifFileType* file, GifByteType* out, int n) {
    auto* self = static_cast<std::pair<TGifInput*, std::string*>*>(file->UserData);
    try {
        return static_cast<int>(
            self->first->Read(std::span<std::uint8_t>(out, static_cast<std::size_t>(n))));
    } catch (const std::exception& e) {
        // giflib is C: the reason waits here until the call that failed returns.
        *self->second = e.what();
        return 0;
    }
}

}  // namespace

TGifDecoder::TGifDecoder(TGifInput input) : input_(std::move(input)) {
    Open();
    width_ = gif_->File->SWidth;
    height_ = gif_->File->SHeight;
    if (width_ <= 0 || height_ <= 0) throw TImageError("The GIF's logical screen has no pixels.");
    if (std::int64_t{width_} * height_ > kMaxGifScreenPixels)
        throw TImageError("The GIF's logical screen is " + std::to_string(width_) + " x " +
                          std::to_string(height_) + " pixels, more than the " +
                          std::to_string(kMaxGifScreenPixels / 1000000) + " megapixels allowed.");
    screen_.SetSize(width_, height_);
}

TGifDecoder::~TGifDecoder() = default;

void TGifDecoder::Open() {
    // The old handle is closed before the input is rewound and readContext_ points to a new state.
    // loopCount_ is not reset here.
    gif_.reset();
    input_.Rewind();
    auto state = std::make_unique<TState>();
    // The read function finds the input and the place for its error through UserData.
    readContext_ = {&input_, &state->ReadError};
    int error = 0;
    state->File = DGifOpen(&readContext_, ReadGifBytes, &error);
    if (state->File == nullptr)
        throw TImageError("The GIF cannot be read: " +
                          (state->ReadError.empty() ? GifError(error) : state->ReadError) + ".");
    gif_ = std::move(state);
    atImage_ = atEnd_ = false;
    pendingDelayCs_ = pendingDisposal_ = 0;
    pendingTransparent_ = -1;
    lastDisposal_ = 0;
    lastRect_ = {};
    frameIndex_ = 0;
}

void TGifDecoder::Restart() {
    Open();
    screen_.Clear(clTransparent32);
    previous_ = TBitmap32();
}

[[noreturn]] void TGifDecoder::Fail(const char* what) {
    // The input's own message comes first, as giflib knows only that it got too few bytes.
    const std::string reason =
        !gif_->ReadError.empty() ? gif_->ReadError : GifError(gif_->File->Error);
    atEnd_ = true;
    throw TImageError(std::string("The GIF's ") + what + " cannot be read: " + reason + ".");
}

// Each block starts with its length, the data following from block[1], and a null block ends the
// chain. The frame values read here stay pending until NextFrame has drawn an image.
void TGifDecoder::ReadExtensionBlocks(int code, std::uint8_t* block) {
    GifFileType* f = gif_->File;
    bool netscape = false;
    for (bool first = true; block != nullptr; first = false) {
        const int length = block[0];
        if (code == GRAPHICS_EXT_FUNC_CODE && first && length >= 4) {
            // A flag byte of 0x09 gives disposal 2 and, its lowest bit being set, a transparent
            // index. The delay comes low byte first: 0x2C, 0x01 is 300 hundredths, 3 seconds.
            pendingDisposal_ = (block[1] >> 2) & 7;
            pendingDelayCs_ = block[2] | block[3] << 8;
            pendingTransparent_ = (block[1] & 1) != 0 ? block[4] : -1;
        } else if (code == APPLICATION_EXT_FUNC_CODE && first && length == 11) {
            netscape = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                       std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0;
        } else if (netscape && length >= 3 && block[1] == 1) {
            loopCount_ = block[2] | block[3] << 8;
        }
        if (DGifGetExtensionNext(f, &block) != GIF_OK) Fail("extension");
    }
}

// Stops at the image record without reading its descriptor; atImage_ remembers this, so
// HasNextFrame may be called repeatedly before NextFrame without moving on.
bool TGifDecoder::ReadUpToImage() {
    if (atImage_) return true;
    if (atEnd_) return false;
    GifFileType* f = gif_->File;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(f, &type) != GIF_OK) {
            // A file cut off after a whole frame ends the round there, as browsers show it.
            if (frameIndex_ > 0 && gif_->ReadError.empty()) {
                atEnd_ = true;
                return false;
            }
            Fail("data");
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                atImage_ = true;
                return true;
            case EXTENSION_RECORD_TYPE: {
                GifByteType* block = nullptr;
                int code = 0;
                if (DGifGetExtension(f, &code, &block) != GIF_OK) Fail("extension");
                ReadExtensionBlocks(code, block);
                break;
            }
            case TERMINATE_RECORD_TYPE:
                atEnd_ = true;
                return false;
            default:
                Fail("data");
        }
    }
}

// Reads ahead through extensions, so it can throw and can set loopCount_, but leaves screen_
// alone.
bool TGifDecoder::HasNextFrame() {
    return ReadUpToImage();
}

void TGifDecoder::DisposePrevious() {
    if (lastDisposal_ == 2) {
        screen_.FillRect(lastRect_, clTransparent32);
    } else if ((lastDisposal_ == 3 || lastDisposal_ == 4) && !previous_.Empty()) {
        // The swap avoids copying the pixels. What is left in previous_ is out of date, but
        // NextFrame overwrites it before it can be restored again.
        std::swap(screen_, previous_);
    }
}

bool TGifDecoder::NextFrame() {
    if (!ReadUpToImage()) return false;
    GifFileType* f = gif_->File;
    if (DGifGetImageDesc(f) != GIF_OK) Fail("frame");
    atImage_ = false;
    // giflib keeps a record of every image it met; a frame at a time needs none.
    GifFreeSavedImages(f);
    // giflib places the next record by ImageCount, so the count must return to 0 together with the
    // freed list.
    f->ImageCount = 0;
    const GifImageDesc& d = f->Image;
    if (std::int64_t{d.Width} * d.Height > kMaxGifFramePixels) {
        atEnd_ = true;
        throw TImageError("A frame of the GIF is " + std::to_string(d.Width) + " x " +
                          std::to_string(d.Height) + " pixels, more than the " +
                          std::to_string(kMaxGifFramePixels / 1000000) + " megapixels allowed.");
    }
    // The order matters: the last frame is disposed of first, so the copy kept for disposal 3 or 4
    // holds the canvas as it stood just before this frame is drawn. A frame refused for its size
    // above leaves the canvas untouched.
    DisposePrevious();
    const std::int32_t disposal = pendingDisposal_;
    const TRect frame{d.Left, d.Top, d.Left + d.Width, d.Top + d.Height};
    const TRect clipped = frame.Intersect(screen_.BoundsRect());
    if (disposal == 3 || disposal == 4) {
        if (previous_.Width() != width_ || previous_.Height() != height_)
            previous_.SetSize(width_, height_);
        std::memcpy(previous_.Bits(), screen_.Bits(),
                    static_cast<std::size_t>(screen_.PixelCount()) * sizeof(std::uint32_t));
    }
    DrawImage();
    delayMs_ = GifDelayMs(pendingDelayCs_);
    lastDisposal_ = disposal;
    // Intersect can return crossed edges for a frame off the canvas; they are stored as a zero
    // rectangle.
    lastRect_ = clipped.IsEmpty() ? TRect{} : clipped;
    // Cleared after DrawImage, which still needs the transparent index, so that a frame without
    // its own control extension does not inherit these.
    pendingDelayCs_ = pendingDisposal_ = 0;
    pendingTransparent_ = -1;
    ++frameIndex_;
    return true;
}

void TGifDecoder::DrawImage() {
    GifFileType* f = gif_->File;
    const GifImageDesc& d = f->Image;
    if (d.Width <= 0 || d.Height <= 0) {
        // Nothing to draw; the frame's codes are passed over.
        int size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(f, &size, &block) != GIF_OK) Fail("frame");
        while (block != nullptr)
            if (DGifGetCodeNext(f, &block) != GIF_OK) Fail("frame");
        return;
    }
    // The frame's colours; indexes beyond its table, like the transparent one, leave the
    // screen as it was. A frame without any table is drawn black.
    std::array<std::uint32_t, 256> colours{};
    std::array<bool, 256> drawn{};
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : f->SColorMap;
    if (map == nullptr) {
        colours.fill(0xFF000000u);
        drawn.fill(true);
    } else {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const GifColorType& c = map->Colors[i];
            colours[std::size_t(i)] =
                0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
            drawn[std::size_t(i)] = true;
        }
    }
    if (pendingTransparent_ >= 0) drawn[std::size_t(pendingTransparent_)] = false;
    row_.resize(static_cast<std::size_t>(d.Width));
    // With width_ 100, a frame at Left 90 of Width 20 covers columns 90 to 99, and the last 10
    // indexes of each row go unused.
    const std::int32_t x0 = std::max(0, d.Left), x1 = std::min(width_, d.Left + d.Width);
    for (std::int32_t i = 0; i < d.Height; ++i) {
        // Rows off the canvas are decoded too, because giflib hands rows out in sequence and
        // skipping one would shift those after it.
        if (DGifGetLine(f, row_.data(), d.Width) != GIF_OK) Fail("frame");
        const std::int32_t y = d.Top + (d.Interlace ? InterlacedRow(i, d.Height) : i);
        if (y < 0 || y >= height_ || x0 >= x1) continue;
        std::uint32_t* out = screen_.Scanline(y);
        const std::uint8_t* in = row_.data() + (x0 - d.Left);
        for (std::int32_t x = x0; x < x1; ++x, ++in)
            if (drawn[*in]) out[x] = colours[*in];
    }
}

}  // namespace lumivale
