/*
 * Writes a package description to a seekable sink as sections, named-data block, trailer and
 * signature. Writer::Run sets the order, which has to match the section numbers ComputeLayout
 * walks, and collects sizes and counts in a trailer it can write only at the end. Record tables
 * and the named-data directory go out as zeros first and are overwritten once their payloads'
 * offsets and sizes are known. Payloads are read in chunks and stored raw or deflated; record
 * payloads of moderate size are deflated ahead on worker threads, while the sink itself is written
 * from the calling thread alone.
 */
#include "package/PackageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include "package/BlockExtractor.h"
#include "package/LittleEndian.h"
#include "package/NamedData.h"

namespace lumivale {
namespace {

// Sizes and offsets are stored as signed 32-bit numbers. The code computes them in 64 bits and
// compares with this limit before narrowing.
constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

// Reads a payload source from its start in chunks.
class PayloadReader {
  public:
    // Keeps a reference, so the source must outlive the reader. A source without a file leaves fd_
    // at -1 and is served from Bytes.
    explicit PayloadReader(const PayloadSource& source) : source_(source) {
        if (source.File) {
            fd_ = ::open(source.File->c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0)
                throw std::runtime_error(source.File->string() +
                                         ": cannot open: " + std::strerror(errno));
        }
    }
    ~PayloadReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    // Next chunk; empty at the end.
    std::span<const std::uint8_t> Next() {
        if (!source_.File) {
            const std::size_t n = std::min(kCopyChunkSize, source_.Bytes.size() - offset_);
            // At the end offset_ equals the size, so n is 0 and the chunk is empty, the same end
            // mark a file gives.
            std::span<const std::uint8_t> chunk(source_.Bytes.data() + offset_, n);
            offset_ += n;
            return chunk;
        }
        buffer_.resize(kCopyChunkSize);
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            // A signal interrupted the read before any data came; trying again loses nothing.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                throw std::runtime_error(source_.File->string() +
                                         ": read failed: " + std::strerror(errno));
            // A read may return fewer bytes than asked for, which is not the end. Only 0 is, and
            // it gives the empty span callers stop at.
            return {buffer_.data(), static_cast<std::size_t>(n)};
        }
    }

  private:
    const PayloadSource& source_;
    int fd_ = -1;
    std::size_t offset_ = 0;
    std::vector<std::uint8_t> buffer_;
};

struct Deflater {
    z_stream z{};
    // When deflateInit fails the constructor throws, so the destructor does not run and deflateEnd
    // is not called on a stream that never started.
    explicit Deflater(int level) {
        if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("cannot start zlib");
    }
    ~Deflater() { deflateEnd(&z); }
    // zlib's internal state points back to its z_stream, so a copied one would not work, and both
    // would free the same state.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// Packing that does not gain this much after the first chunks is given up (Packing::Auto).
bool Incompressible(std::int64_t in, std::int64_t out) {
    // Integer form of "out is at least 99% of in", judged from 1 MiB of input on. At exactly
    // 1048576 bytes in, 1038091 bytes out gives up and 1038090 does not.
    return in >= std::int64_t{1} << 20 && out * 100 >= in * 99;
}

// Payloads up to this size are packed in memory on worker threads, ahead of the writer.
constexpr std::uint64_t kMaxParallelPayload = std::uint64_t{64} << 20;

struct Prepacked {
    std::int64_t Size = 0;
    std::vector<std::uint8_t> Bytes;
    bool GaveUp = false;  // Auto found the payload incompressible: store it raw
};

// The in-memory counterpart of Writer::WritePacked. It runs on a worker thread, so it touches
// neither the sink nor the progress count; it opens its own reader and hands everything back in
// the result. The source must stay alive until the future is collected.
Prepacked DeflateToMemory(const PayloadSource& source, int level, bool giveUp) {
    PayloadReader reader(source);
    Deflater def(level);
    Prepacked result;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const auto chunk = reader.Next();
        // The empty chunk at the end still goes through deflate, with Z_FINISH, to flush what zlib
        // holds back and write the stream's end.
        flush = chunk.empty() ? Z_FINISH : Z_NO_FLUSH;
        def.z.next_in = const_cast<Bytef*>(chunk.data());
        def.z.avail_in = static_cast<uInt>(chunk.size());
        do {
            const std::size_t used = result.Bytes.size();
            // Grows by a full chunk to give deflate room, then is cut below to the bytes really
            // produced.
            result.Bytes.resize(used + kCopyChunkSize);
            def.z.next_out = result.Bytes.data() + used;
            def.z.avail_out = static_cast<uInt>(kCopyChunkSize);
            // Only Z_STREAM_ERROR is fatal. If the output was filled exactly, the extra round may
            // return Z_BUF_ERROR, which just means there was nothing more to do.
            if (deflate(&def.z, flush) == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
            result.Bytes.resize(used + kCopyChunkSize - def.z.avail_out);
        } while (def.z.avail_out == 0);
        // A full output buffer means more may be waiting, so the loop above ends only when room is
        // left over; by then the whole chunk has been consumed and can be counted.
        result.Size += static_cast<std::int64_t>(chunk.size());
        if (giveUp && Incompressible(result.Size, std::int64_t(result.Bytes.size()))) {
            result.GaveUp = true;
            result.Bytes = {};
            return result;
        }
    }
    // Catches payloads too small for the 1 MiB test and those that gain nothing overall. An empty
    // payload also ends here, since its zlib stream has a few bytes and 0 is its size.
    if (giveUp && std::int64_t(result.Bytes.size()) >= result.Size) {
        result.GaveUp = true;
        result.Bytes = {};
    }
    return result;
}

struct Stored {
    std::int64_t Size = 0;    // bytes of the payload
    // The 0 is the mark for raw data. It cannot be confused with a packed payload, because even an
    // empty zlib stream has some bytes.
    std::int64_t Stored = 0;  // bytes written when packed, 0 when raw
};

class Writer {
  public:
    // The package may begin behind data already in the sink, so the position at construction
    // becomes the zero point for offsets and for the package size.
    Writer(const PackageDescription& d, SeekableSink& out, const WriteProgress& progress)
        : d_(d), out_(out), progress_(progress), start_(out.Position()) {}

    void Run();

  private:
    Stored WritePayload(const PayloadSource& source, Packing pack, const std::string& what);
    Stored WriteRaw(const PayloadSource& source, const std::string& what);
    // Empty when `giveUp` and the payload does not shrink: nothing is then left written.
    std::optional<Stored> WritePacked(const PayloadSource& source, const std::string& what,
                                      bool giveUp = false);
    std::int32_t WriteRawSection(const std::optional<PayloadSource>& source, const char* what);
    void WritePackedSection(const std::optional<ImageSpec>& image, const char* what,
                            std::int32_t& storedSize, std::int32_t& size, std::string& ext);
    template <class Record, std::size_t N, class Spec, class Fill>
    std::int32_t WriteRecordSection(const std::vector<Spec>& specs, int recordSize,
                                    const std::array<FieldDesc<Record>, N>& fields,
                                    std::int64_t base, const char* what, Fill fill);
    void WriteNamedBlock();
    void Advance(std::uint64_t n) {
        done_ += n;
        if (progress_) progress_(done_, total_);
    }
    std::int32_t SectionSizeSince(std::uint64_t sectionStart, const char* what) const;
    std::uint64_t TotalInput() const;

    const PackageDescription& d_;
    SeekableSink& out_;
    const WriteProgress& progress_;
    std::uint64_t start_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
};

// Measures a section by how far the sink has moved, so the record table and the packed payloads
// are both included.
std::int32_t Writer::SectionSizeSince(std::uint64_t sectionStart, const char* what) const {
    const auto size = static_cast<std::int64_t>(out_.Position() - sectionStart);
    if (size > kMaxI32)
        throw std::runtime_error(std::string(what) + ": " + std::to_string(size) +
                                 " bytes do not fit a package (at most 2 GiB)");
    return static_cast<std::int32_t>(size);
}

// The limit is checked after copying, against the bytes really read rather than the size reported
// beforehand.
Stored Writer::WriteRaw(const PayloadSource& source, const std::string& what) {
    PayloadReader reader(source);
    std::int64_t size = 0;
    for (auto chunk = reader.Next(); !chunk.empty(); chunk = reader.Next()) {
        out_.Write(chunk);
        size += static_cast<std::int64_t>(chunk.size());
        Advance(chunk.size());
    }
    if (size > kMaxI32)
        throw std::runtime_error(what + ": " + std::to_string(size) +
                                 " bytes do not fit a package (at most 2 GiB)");
    return {size, 0};
}

std::optional<Stored> Writer::WritePacked(const PayloadSource& source, const std::string& what,
                                          bool giveUp) {
    // Position and progress are remembered so that giving up can undo both.
    const std::uint64_t at = out_.Position();
    const std::uint64_t doneBefore = done_;
    PayloadReader reader(source);
    Deflater def(d_.CompressionLevel);
    std::vector<std::uint8_t> out(kCopyChunkSize);
    std::int64_t size = 0;
    std::int64_t stored = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const auto chunk = reader.Next();
        flush = chunk.empty() ? Z_FINISH : Z_NO_FLUSH;
        def.z.next_in = const_cast<Bytef*>(chunk.data());
        def.z.avail_in = static_cast<uInt>(chunk.size());
        int rc;
        do {
            def.z.next_out = out.data();
            def.z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&def.z, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error(what + ": zlib failed");
            const std::size_t n = out.size() - def.z.avail_out;
            // Output goes straight to the sink, so memory use stays at a few chunks however large
            // the payload is.
            out_.Write({out.data(), n});
            stored += static_cast<std::int64_t>(n);
        } while (def.z.avail_out == 0);
        size += static_cast<std::int64_t>(chunk.size());
        Advance(chunk.size());
        if (giveUp && Incompressible(size, stored)) {
            // Removes the packed bytes already written. Resetting done_ as well keeps the raw copy
            // that follows from counting the payload twice.
            out_.Truncate(at);
            done_ = doneBefore;
            return std::nullopt;
        }
    }
    // The final comparison: a payload that became no smaller is better stored raw, which also
    // saves the reader from unpacking it.
    if (giveUp && stored >= size) {
        out_.Truncate(at);
        done_ = doneBefore;
        return std::nullopt;
    }
    if (size > kMaxI32 || stored > kMaxI32)
        throw std::runtime_error(what + ": " + std::to_string(size) +
                                 " bytes do not fit a package (at most 2 GiB)");
    return Stored{size, stored};
}

Stored Writer::WritePayload(const PayloadSource& source, Packing pack, const std::string& what) {
    // A packed payload larger than the readers unpack is stored raw instead.
    if (pack == Packing::Raw || source.Size() > static_cast<std::uint64_t>(kMaxFileBlockSize))
        return WriteRaw(source, what);
    // Only Auto may give up. With any other mode left here, the packed form is kept even when it
    // is larger.
    const auto packed = WritePacked(source, what, pack == Packing::Auto);
    // The raw attempt opens a new reader, so it starts again from the payload's first byte.
    return packed ? *packed : WriteRaw(source, what);
}

std::int32_t Writer::WriteRawSection(const std::optional<PayloadSource>& source, const char* what) {
    // A missing section takes no bytes; its size of 0 makes the next section start at the same
    // position.
    if (!source) return 0;
    const std::uint64_t at = out_.Position();
    WriteRaw(*source, what);
    return SectionSizeSince(at, what);
}

void Writer::WritePackedSection(const std::optional<ImageSpec>& image, const char* what,
                                std::int32_t& storedSize, std::int32_t& size, std::string& ext) {
    // Cleared first, so an absent image also replaces any sizes and extension that came with the
    // description's settings.
    storedSize = size = 0;
    ext.clear();
    if (!image) return;
    if (image->Source.Size() > static_cast<std::uint64_t>(kMaxMemoryBlockSize))
        throw std::runtime_error(std::string(what) + " " + image->Source.Name() + ": " +
                                 std::to_string(image->Source.Size()) +
                                 " bytes are more than a picture may have (256 MiB)");
    // Without giveUp, WritePacked returns a value or throws, so the dereference is valid. These
    // sections are stored packed even when that gains nothing.
    const Stored s = *WritePacked(image->Source, what);
    storedSize = static_cast<std::int32_t>(s.Stored);
    size = static_cast<std::int32_t>(s.Size);
    ext = image->Ext;
}

template <class Record, std::size_t N, class Spec, class Fill>
std::int32_t Writer::WriteRecordSection(const std::vector<Spec>& specs, int recordSize,
                                        const std::array<FieldDesc<Record>, N>& fields,
                                        std::int64_t base, const char* what, Fill fill) {
    const std::uint64_t sectionStart = out_.Position();
    // Reserves the table in front of the payloads. The records cannot be filled in yet, because
    // offsets and packed sizes are known only after each payload is written.
    std::vector<std::uint8_t> table(specs.size() * static_cast<std::size_t>(recordSize), 0);
    out_.Write(table);
    // Payloads of moderate size are packed on worker threads a few items ahead of the writer;
    // memory stays within (threads + 1) packed payloads.
    const std::size_t lanes = std::max(1u, std::thread::hardware_concurrency());
    // One slot per spec. A slot that stays without a valid future marks a payload to be handled
    // directly by WritePayload.
    std::vector<std::future<Prepacked>> ahead(specs.size());
    std::size_t launched = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Keeps a window of `lanes` payloads in work. With 4 lanes, i = 0 launches 0 to 3, and i =
        // 1 adds only 4.
        for (; launched < std::min(i + lanes, specs.size()); ++launched) {
            const PayloadSpec& p = specs[launched].Payload;
            if (p.Pack != Packing::Raw && p.Source.Size() <= kMaxParallelPayload)
                ahead[launched] =
                    std::async(std::launch::async, DeflateToMemory, std::cref(p.Source),
                               d_.CompressionLevel, p.Pack == Packing::Auto);
        }
        const std::string name = std::string(what) + " " + std::to_string(i);
        // Taken before the payload is written, so it is where the payload starts. Base is the
        // package start for items, masks and enter sounds, but the section's own start for
        // melodies.
        const std::int64_t offset = static_cast<std::int64_t>(out_.Position()) - base;
        Stored s;
        if (ahead[i].valid()) {
            // Waits for the worker and rethrows here whatever it threw. Collecting in index order
            // keeps the payloads in the same order as their records.
            Prepacked packed = ahead[i].get();
            if (packed.GaveUp) {
                // The worker dropped its packed bytes, so the source is read again.
                s = WriteRaw(specs[i].Payload.Source, name);
            } else {
                out_.Write(packed.Bytes);
                // Progress counts input bytes, hence the unpacked size and not the number of bytes
                // just written.
                Advance(static_cast<std::uint64_t>(packed.Size));
                s = {packed.Size, static_cast<std::int64_t>(packed.Bytes.size())};
            }
        } else {
            s = WritePayload(specs[i].Payload.Source, specs[i].Payload.Pack, name);
        }
        if (offset > kMaxI32) throw std::runtime_error(name + ": the package grows past 2 GiB");
        // The fill function supplies the descriptive fields. The three set next come from the
        // writing itself and replace whatever the spec's record held.
        Record r = fill(specs[i]);
        r.DataOffset = static_cast<std::int32_t>(offset);
        r.DataSize = static_cast<std::int32_t>(s.Size);
        r.StoredSize = static_cast<std::int32_t>(s.Stored);
        try {
            for (const auto& f : fields)
                EncodeField(f, r, table.data() + i * static_cast<std::size_t>(recordSize));
        } catch (const std::length_error& e) {
            // Adds the record's name, such as "item 3: ", because the encoder does not know which
            // record it is working on.
            throw std::runtime_error(name + ": " + e.what());
        }
    }
    // Puts the finished table over the zeros; the payloads behind it stay where they are.
    out_.WriteAt(sectionStart, table);
    return SectionSizeSince(sectionStart, what);
}

void Writer::WriteNamedBlock() {
    const std::uint64_t blockStart = out_.Position();
    const std::size_t n = d_.NamedData.size();
    // The count is written even when there are no entries: the reader expects those 4 bytes after
    // the last section.
    std::vector<std::uint8_t> directory(4 + n * kNamedEntrySize, 0);
    PutU32(directory.data(), static_cast<std::uint32_t>(n));
    out_.Write(directory);
    const std::uint64_t areaStart = out_.Position();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& spec = d_.NamedData[i];
        TNamedDataLookup entry;
        entry.Length = spec.Length;
        entry.EntryName = PadNamedDataBytes(spec.Name);
        // Relative to the area behind the directory, so the first blob has offset 0.
        const auto offset = static_cast<std::int64_t>(out_.Position() - areaStart);
        // Named data has no packed form: an entry holds one size, with no room for a stored size
        // beside it.
        const Stored s = WriteRaw(spec.Data, "named data \"" + spec.Name + "\"");
        if (offset > kMaxI32) throw std::runtime_error("named data: the package grows past 2 GiB");
        entry.EntryOffset = static_cast<std::int32_t>(offset);
        entry.EntrySize = static_cast<std::int32_t>(s.Size);
        // The 4 skips the count in front of the entries.
        EncodeNamedEntry(entry, directory.data() + 4 + i * kNamedEntrySize);
    }
    out_.WriteAt(blockStart, directory);
}

// Adds up input sizes, the same unit Advance counts in. Size() also throws for a file that is
// missing or not regular, and as Run calls this first, that happens before anything is written.
std::uint64_t Writer::TotalInput() const {
    std::uint64_t total = 0;
    for (const auto* s : {&d_.FlashPlayer, &d_.PreviewImage, &d_.BannerImage})
        if (*s) total += (*s)->Size();
    for (const auto* s : {&d_.ExitBanner, &d_.Logo, &d_.BackgroundImage})
        if (*s) total += (*s)->Source.Size();
    for (const auto& i : d_.Items) total += i.Payload.Source.Size();
    for (const auto& m : d_.Masks) total += m.Payload.Source.Size();
    for (const auto& e : d_.EnterSounds) total += e.Payload.Source.Size();
    for (const auto& m : d_.Melodies) total += m.Payload.Source.Size();
    for (const auto& n : d_.NamedData) total += n.Data.Size();
    return total;
}

void Writer::Run() {
    total_ = TotalInput();
    // Starts from the settings in the description; the sizes, counts and image extensions are then
    // overwritten with what was really written.
    TPackageTrailer t = d_.Settings;
    const auto start = static_cast<std::int64_t>(start_);
    t.FlashPlayerSize = WriteRawSection(d_.FlashPlayer, "Flash player");
    t.PreviewImageSize = WriteRawSection(d_.PreviewImage, "preview image");
    t.BannerImageSize = WriteRawSection(d_.BannerImage, "banner image");
    WritePackedSection(d_.ExitBanner, "exit banner", t.ExitBannerStoredSize, t.ExitBannerSize,
                       t.ExitBannerExt);
    WritePackedSection(d_.Logo, "logo", t.LogoStoredSize, t.LogoSize, t.LogoExt);

    t.ItemCount = static_cast<std::int32_t>(d_.Items.size());
    t.ItemSectionSize =
        WriteRecordSection<TImgData>(d_.Items, kItemRecordSize, kItemFields, start, "item",
                                     [](const ItemSpec& s) { return s.Record; });
    t.MaskCount = static_cast<std::int32_t>(d_.Masks.size());
    t.MaskSectionSize = WriteRecordSection<TMaskData>(d_.Masks, kMaskRecordSize, kMaskFields, start,
                                                      "mask", [](const MaskSpec& s) {
                                                          // Starts from a default record, as a mask spec
                                                          // contributes only its kind here.
                                                          TMaskData r;
                                                          r.Kind = s.Kind;
                                                          return r;
                                                      });
    t.EnterSoundCount = static_cast<std::int32_t>(d_.EnterSounds.size());
    t.EnterSoundSectionSize = WriteRecordSection<TEnterSoundData>(
        d_.EnterSounds, kEnterSoundRecordSize, kEnterSoundFields, start, "enter sound",
        [](const EnterSoundSpec& s) {
            TEnterSoundData r;
            r.Ext = s.Ext;
            return r;
        });
    WritePackedSection(d_.BackgroundImage, "background image", t.BackgroundImageStoredSize,
                       t.BackgroundImageSize, t.BackgroundImageExt);
    t.MelodyCount = static_cast<std::int32_t>(d_.Melodies.size());
    // Melody offsets count from their own section: the first payload's offset equals the size of
    // the melody table, whatever comes before it in the package.
    const auto melodyStart = static_cast<std::int64_t>(out_.Position());
    t.MelodySectionSize =
        WriteRecordSection<TImgData>(d_.Melodies, kItemRecordSize, kItemFields, melodyStart,
                                     "melody", [](const ItemSpec& s) { return s.Record; });

    // The strings' encoded length is not known beforehand, so it too is measured from the sink.
    const std::uint64_t stringsStart = out_.Position();
    out_.Write(EncodeSettingsStrings(d_.Strings));
    t.SettingsStringsSize = SectionSizeSince(stringsStart, "settings strings");

    // The block has no size in the trailer; the reader finds it as the position right after the
    // settings strings.
    WriteNamedBlock();

    // Includes the trailer and signature still to be written. The reader subtracts this number
    // from the file size to find the package start, so nothing may follow the signature.
    const std::int64_t packageSize =
        static_cast<std::int64_t>(out_.Position() - start_) + kTailSize;
    if (packageSize > kMaxI32)
        throw std::runtime_error("the package has " + std::to_string(packageSize) +
                                 " bytes; a package holds at most 2 GiB");
    t.PackageSize = static_cast<std::int32_t>(packageSize);
    t.FileSizeSlot = 0;
    std::array<std::uint8_t, kTrailerSize> trailer{};
    try {
        trailer = EncodeTrailer(t);
    } catch (const std::length_error& e) {
        throw std::runtime_error(std::string("settings: ") + e.what());
    }
    out_.Write(trailer);
    // Written last, so a run that throws earlier has not put a signature behind its output.
    out_.Write({reinterpret_cast<const std::uint8_t*>(kSignature.data()), kSignature.size()});
}

}  // namespace

std::uint64_t PayloadSource::Size() const {
    if (!File) return Bytes.size();
    struct stat st {};
    if (::stat(File->c_str(), &st) != 0)
        throw std::runtime_error(File->string() + ": " + std::strerror(errno));
    // Only for a regular file is st_size a dependable length of the content; a folder or a pipe is
    // refused.
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(File->string() + ": not a regular file");
    return static_cast<std::uint64_t>(st.st_size);
}

std::string PayloadSource::Name() const {
    return File ? File->string() : "bytes in memory";
}

void WritePackage(const PackageDescription& description, SeekableSink& out,
                  const WriteProgress& progress) {
    Writer(description, out, progress).Run();
}

std::vector<std::uint8_t> WritePackageToMemory(const PackageDescription& description) {
    MemorySink sink;
    WritePackage(description, sink);
    // Moves the buffer out instead of copying the whole package; the sink is not used afterwards.
    return std::move(sink.Bytes());
}

}  // namespace lumivale
