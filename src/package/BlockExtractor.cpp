/*
 * Copies blocks of a package from a ByteSource to a ByteSink, raw or inflated chunk by chunk. The
 * functions that return a BlockRef turn record or trailer fields into an absolute position with
 * sizes. ExtractBlock checks such a reference against the end of the file and the caller's limit,
 * and only then passes it to CopyRaw or Inflate. The wrappers after it choose the sink and the
 * limit, undo partial output and turn exceptions into a plain result.
 */
#include "package/BlockExtractor.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "base/OwnExecutable.h"
#include "package/PackageError.h"

namespace lumivale {
namespace {

// Appends to a vector owned by the caller, which has to outlive the sink. Position counts the
// bytes that were there before as well.
class VectorAppendSink final : public ByteSink {
  public:
    explicit VectorAppendSink(std::vector<std::uint8_t>& v) : v_(v) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        v_.insert(v_.end(), bytes.begin(), bytes.end());
    }
    std::uint64_t Position() const override { return v_.size(); }

  private:
    std::vector<std::uint8_t>& v_;
};

// Ties zlib's state to a scope, so it is freed when a read, a write or bad data throws in the
// middle of a stream. A copy would free the same state twice, hence no copying.
struct Inflater {
    z_stream z{};
    Inflater() {
        if (inflateInit(&z) != Z_OK) throw PackageError("out of memory starting zlib");
    }
    ~Inflater() { inflateEnd(&z); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// Gives a block's place for error messages, such as "4096+200" for 200 bytes at 4096.
std::string Span(const BlockRef& b, std::int64_t length) {
    return std::to_string(b.Position) + "+" + std::to_string(length);
}

// File to file, the kernel copies without the bytes passing through us. False when it cannot
// (another file system, an old kernel) before anything was copied.
bool CopyFileRange(const ByteSource& source, const BlockRef& b, ByteSink& sink) {
    // Only a pair of real files has descriptors to give to the kernel; for other sources or sinks
    // CopyRaw uses its buffer.
    const auto* from = dynamic_cast<const FileByteSource*>(&source);
    auto* to = dynamic_cast<FileSink*>(&sink);
    if (!from || !to) return false;
    // With explicit offsets the kernel updates in and out and leaves the file offsets of both
    // descriptors alone.
    loff_t in = b.Position;
    loff_t out = static_cast<loff_t>(to->Position());
    std::int64_t done = 0;
    while (done < b.Size) {
        const ssize_t n = ::copy_file_range(from->Descriptor(), &in, to->Descriptor(), &out,
                                            static_cast<std::size_t>(b.Size - done), 0);
        if (n < 0 && errno == EINTR) continue;
        // A failure on the first copy lets CopyRaw take over; once bytes have been copied it is
        // reported as an error.
        if (n <= 0) {
            if (done == 0) return false;
            throw PackageError("copy of " + Span(b, b.Size) + " failed: " + std::strerror(errno));
        }
        done += n;
    }
    // The sink saw none of these bytes, so its position has to be moved by hand, or the next Write
    // would overwrite them.
    to->Advance(static_cast<std::uint64_t>(done));
    return true;
}

std::uint64_t CopyRaw(const ByteSource& source, const BlockRef& b, ByteSink& sink) {
    if (b.Size > 0 && CopyFileRange(source, b, sink)) return static_cast<std::uint64_t>(b.Size);
    // The buffer is never larger than the block. A block of 1,200,000 bytes goes in chunks of
    // 524,288, 524,288 and 151,424 bytes.
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(b.Size, kCopyChunkSize)));
    std::int64_t done = 0;
    while (done < b.Size) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(b.Size - done, kCopyChunkSize));
        source.ReadAt(static_cast<std::uint64_t>(b.Position + done), {buffer.data(), n});
        sink.Write({buffer.data(), n});
        done += static_cast<std::int64_t>(n);
    }
    return static_cast<std::uint64_t>(done);
}

std::uint64_t Inflate(const ByteSource& source, const BlockRef& b, ByteSink& sink,
                      const std::string& what) {
    // Returns before anything is read, so the stored bytes of an empty block are not looked at.
    if (b.Size == 0) return 0;
    Inflater inf;
    std::vector<std::uint8_t> in(
        static_cast<std::size_t>(std::min<std::int64_t>(b.StoredSize, kCopyChunkSize)));
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(std::min<std::int64_t>(b.Size, kCopyChunkSize)));
    std::int64_t consumed = 0;  // stored bytes handed to zlib
    std::int64_t produced = 0;
    for (;;) {
        // Refills only after zlib has used up the last chunk, since reading into the buffer
        // earlier would overwrite input still waiting there.
        if (inf.z.avail_in == 0 && consumed < b.StoredSize) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(b.StoredSize - consumed, in.size()));
            source.ReadAt(static_cast<std::uint64_t>(b.Position + consumed), {in.data(), n});
            inf.z.next_in = in.data();
            inf.z.avail_in = static_cast<uInt>(n);
            consumed += static_cast<std::int64_t>(n);
        }
        // The room shrinks to what Size still allows, so a longer stream cannot write more than
        // declared. For 600,000 bytes, a full first chunk of 524,288 leaves room for 75,712.
        const auto room =
            static_cast<std::size_t>(std::min<std::int64_t>(b.Size - produced, out.size()));
        inf.z.next_out = out.data();
        inf.z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&inf.z, Z_NO_FLUSH);
        const std::size_t got = room - inf.z.avail_out;
        // Output is written before the result code is judged, because the call that ends the
        // stream usually delivers its last bytes too.
        if (got > 0) {
            sink.Write({out.data(), got});
            produced += static_cast<std::int64_t>(got);
        }
        // A stream may end short of Size without an error; the caller can tell only from the
        // returned count.
        if (rc == Z_STREAM_END || produced == b.Size) return static_cast<std::uint64_t>(produced);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR)
            throw PackageError(what + ": invalid zlib data at " + Span(b, b.StoredSize) +
                               (inf.z.msg ? std::string(" (") + inf.z.msg + ")" : std::string()) +
                               " after " + std::to_string(produced) + " of " +
                               std::to_string(b.Size) + " bytes");
        if (rc == Z_MEM_ERROR) throw PackageError(what + ": out of memory inflating");
        // Z_BUF_ERROR means that zlib could make no progress. It is final only when all stored
        // bytes have been handed over; otherwise the next round refills the input.
        if (rc == Z_BUF_ERROR && inf.z.avail_in == 0 && consumed >= b.StoredSize)
            throw PackageError(what + ": zlib data at " + Span(b, b.StoredSize) + " ends after " +
                               std::to_string(produced) + " of " + std::to_string(b.Size) +
                               " bytes");
    }
}

// The 64-bit base widens the sum. With base 1000, offset 200, size 50 and stored 30, the block is
// 30 packed bytes at 1200 that unpack to 50.
BlockRef RecordBlock(std::int64_t base, std::int32_t offset, std::int32_t size,
                     std::int32_t stored) {
    return BlockRef{base + offset, size, stored, stored > 0};
}

}  // namespace

std::uint64_t ExtractBlock(const ByteSource& source, const BlockRef& b, ByteSink& sink,
                           std::int64_t limit, const std::string& what) {
    // Has to come first: the sizes are later converted to unsigned types, where a negative one
    // would become huge.
    if (b.Size < 0)
        throw PackageError(what + ": declared size " + std::to_string(b.Size) + " is negative");
    if (!b.Packed) {
        if (!source.Contains(b.Position, b.Size))
            throw PackageError(what + ": payload at " + Span(b, b.Size) +
                               " lies past the end of the package (the file has " +
                               std::to_string(source.Size()) + " bytes)");
        // Checked before the first write, so a block over the limit leaves the sink untouched.
        if (b.Size > limit)
            throw PackageError(what + ": " + std::to_string(b.Size) +
                               " bytes are more than the limit of " + std::to_string(limit));
        return CopyRaw(source, b, sink);
    }
    // Here the stored size has to fit in the file; Size describes only the output.
    if (!source.Contains(b.Position, b.StoredSize))
        throw PackageError(what + ": packed payload at " + Span(b, b.StoredSize) +
                           " lies past the end of the package (the file has " +
                           std::to_string(source.Size()) + " bytes)");
    // Checking the declared size is enough, since Inflate stops there whatever the stream holds.
    if (b.Size > limit)
        throw PackageError(what + ": declares " + std::to_string(b.Size) +
                           " unpacked bytes, more than the limit of " + std::to_string(limit));
    return Inflate(source, b, sink, what);
}

BlockRef ItemBlock(const TPackage& p, const TImgData& item) {
    return RecordBlock(p.Layout.PackageStart, item.DataOffset, item.DataSize, item.StoredSize);
}
BlockRef MaskBlock(const TPackage& p, const TMaskData& mask) {
    return RecordBlock(p.Layout.PackageStart, mask.DataOffset, mask.DataSize, mask.StoredSize);
}
BlockRef EnterSoundBlock(const TPackage& p, const TEnterSoundData& sound) {
    return RecordBlock(p.Layout.PackageStart, sound.DataOffset, sound.DataSize, sound.StoredSize);
}
// Melodies share the record type of the items but not their base, so passing one to ItemBlock
// would point at the wrong bytes.
BlockRef MelodyBlock(const TPackage& p, const TImgData& melody) {
    return RecordBlock(p.Layout.Start(Section::Melodies), melody.DataOffset, melody.DataSize,
                       melody.StoredSize);
}

// The three packed sections are marked so whatever their stored size, unlike records, where a
// stored size of 0 means raw. Every other section is raw, with its size taken from SectionSize.
BlockRef SectionBlock(const TPackage& p, Section section) {
    const auto& t = p.Trailer;
    const std::int64_t pos = p.Layout.Start(section);
    switch (section) {
        case Section::ExitBanner:
            return {pos, t.ExitBannerSize, t.ExitBannerStoredSize, true};
        case Section::Logo:
            return {pos, t.LogoSize, t.LogoStoredSize, true};
        case Section::BackgroundImage:
            return {pos, t.BackgroundImageSize, t.BackgroundImageStoredSize, true};
        default: {
            const std::int32_t size = SectionSize(t, section);
            return {pos, size, 0, false};
        }
    }
}

std::optional<std::size_t> ExtractBlockToStream(std::vector<std::uint8_t>& stream,
                                                const ByteSource& source, const BlockRef& block) {
    const std::size_t start = stream.size();
    try {
        VectorAppendSink sink(stream);
        ExtractBlock(source, block, sink, kMaxMemoryBlockSize, "block");
        return start;
    } catch (const std::exception&) {
        // Chunks appended before the failure are cut off again: a stream of 100 bytes that grew to
        // 140 goes back to 100.
        stream.resize(start);
        return std::nullopt;
    }
}

bool ExtractBlockToFile(const ByteSource& source, const std::filesystem::path& target,
                        const BlockRef& block) {
    try {
        FileSink sink(target);
        ExtractBlock(source, block, sink, kMaxFileBlockSize, "block");
        // Closing inside the try makes an error reported only at close count as a failure; the
        // destructor would ignore it.
        sink.Close();
        return true;
    } catch (const std::exception&) {
        // The sink was destroyed on leaving the try block, so the file is already closed here. The
        // error code keeps a failed removal from throwing.
        std::error_code ec;
        std::filesystem::remove(target, ec);
        return false;
    }
}

bool ExtractFlashPlayer(std::vector<std::uint8_t>& stream, const std::filesystem::path& file) {
    const std::size_t before = stream.size();
    try {
        const FileByteSource source(file.empty() ? OwnExecutablePath() : file);
        if (!HasSignature(source)) return true;
        std::array<std::uint8_t, kTrailerSize> bytes{};
        // The trailer is found by counting back from the end of the file, so whatever precedes the
        // package does not matter.
        source.ReadAt(source.Size() - kTailSize, bytes);
        const TPackageTrailer t = DecodeTrailer(bytes.data());
        if (t.FlashPlayerSize <= 0) return true;
        // The package is also measured from the end: in a file of 10,000 bytes with a PackageSize
        // of 4,000 it starts at 6,000, and the player code is its first block.
        const auto start = static_cast<std::int64_t>(source.Size()) - t.PackageSize;
        VectorAppendSink sink(stream);
        ExtractBlock(source, {start, t.FlashPlayerSize, 0, false}, sink, kMaxMemoryBlockSize,
                     "Flash player");
        return true;
    } catch (const std::exception&) {
        stream.resize(before);
        return false;
    }
}

}  // namespace lumivale
