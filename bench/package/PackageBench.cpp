// Reading a package never touches payloads: reading a 2 GiB package with 10,000 items costs about
// what a small package with the same records costs. Also the raw copy and inflate speeds of the
// block extractor.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "base/TempFolder.h"
#include "package/BlockExtractor.h"
#include "package/ByteSink.h"
#include "package/LittleEndian.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"

namespace {

using namespace lumivale;

// Used for the record area, the payload split, the trailer and the reported counter, so packages
// of different payload size carry the same number of records.
constexpr int kItems = 10000;

// A package of kItems items whose payloads fill `payloadBytes`. The payload area is a hole in a
// sparse file, so a 2 GiB package costs no disk space and no time to make.
std::filesystem::path MakePackage(const std::string& name, std::int64_t payloadBytes) {
    const auto path = std::filesystem::path(TempFolder()) / name;
    FileSink sink(path);
    // Integer division drops the remainder: the large package asks for 2,080,374,784 bytes, gets
    // 208,037 per item, and 4,784 bytes are left out. Later sizes must therefore use perItem *
    // kItems, not payloadBytes.
    const std::int64_t perItem = payloadBytes / kItems;
    std::vector<std::uint8_t> records(std::size_t(kItems) * kItemRecordSize, 0);
    // Records go first, from position 0, so the first payload begins where they end. Offsets count
    // from the start of the package.
    const std::int64_t firstPayload = std::int64_t(records.size());
    for (int i = 0; i < kItems; ++i) {
        TImgData r;
        r.DataOffset = static_cast<std::int32_t>(firstPayload + i * perItem);
        r.DataSize = static_cast<std::int32_t>(perItem);
        r.Ext = ".jpg";
        r.LabelCaption = "Item " + std::to_string(i);
        r.SizeMode = -1;
        for (const auto& f : kItemFields)
            EncodeField(f, r, records.data() + std::size_t(i) * kItemRecordSize);
    }
    sink.Write(records);
    // Lengthens the file by the payload area without writing any of it. The length matches
    // ItemSectionSize below, so the strings must follow directly.
    sink.Truncate(sink.Position() + static_cast<std::uint64_t>(perItem) * kItems);
    TSCVarSizeInfo strings;
    strings.Title() = "Bench";
    const auto stringBytes = EncodeSettingsStrings(strings);
    sink.Write(stringBytes);
    const std::uint8_t emptyDirectory[4] = {0, 0, 0, 0};
    sink.Write(emptyDirectory);
    TPackageTrailer t;
    t.ItemCount = kItems;
    t.ItemSectionSize = static_cast<std::int32_t>(firstPayload + perItem * kItems);
    t.SettingsStringsSize = static_cast<std::int32_t>(stringBytes.size());
    // The trailer and the signature are not written yet, so kTailSize is added for them. The four
    // directory bytes are counted here, though not in SettingsStringsSize.
    t.PackageSize = static_cast<std::int32_t>(sink.Position() + kTailSize);
    sink.Write(EncodeTrailer(t));
    sink.Write({reinterpret_cast<const std::uint8_t*>(kSignature.data()), kSignature.size()});
    sink.Close();
    return path;
}

const std::filesystem::path& SmallPackage() {
    // A function-local static is built on the first call only, so later runs of the benchmark read
    // the same file again.
    static const auto path = MakePackage("small.pkg", kItems);  // one byte per item
    return path;
}
const std::filesystem::path& LargePackage() {
    // Offsets and sizes are stored as signed 32-bit numbers. Taking 64 MiB off 2 GiB leaves room
    // for records and strings below 2,147,483,647.
    static const auto path = MakePackage("large.pkg", (std::int64_t{2} << 30) - (64 << 20));
    return path;
}

void ReadPackageFrom(benchmark::State& state, const std::filesystem::path& path) {
    for (auto _ : state) {
        // Opened inside the loop, so each iteration pays for opening the file, parsing it and
        // freeing the result.
        const FileByteSource source(path);
        const TPackage p = ReadPackage(source);
        benchmark::DoNotOptimize(p.Items.data());
    }
    // This is the logical length, hole included, so the large package reports over 2,000 MB
    // whatever it takes on disk.
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["items"] = kItems;
}

void BM_ReadPackageSmall(benchmark::State& state) {
    ReadPackageFrom(state, SmallPackage());
}
void BM_ReadPackageLarge(benchmark::State& state) {
    ReadPackageFrom(state, LargePackage());
}
BENCHMARK(BM_ReadPackageSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPackageLarge)->Unit(benchmark::kMillisecond);

class NullSink final : public ByteSink {
  public:
    // Only counts the bytes and drops them, which keeps the cost of storing output out of the
    // extraction times.
    void Write(std::span<const std::uint8_t> b) override { n_ += b.size(); }
    std::uint64_t Position() const override { return n_; }

  private:
    std::uint64_t n_ = 0;
};

std::vector<std::uint8_t> Noise(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The fixed seed gives the same bytes in every run, so results can be compared.
    std::mt19937 rng(7);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

void BM_ExtractRaw(benchmark::State& state) {
    const auto data = Noise(64 << 20);
    const MemoryByteSource source(data);
    for (auto _ : state) {
        NullSink sink;
        ExtractBlock(source, {0, std::int64_t(data.size()), 0, false}, sink, kMaxFileBlockSize,
                     "bench");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(BM_ExtractRaw)->Unit(benchmark::kMillisecond);

void BM_Inflate(benchmark::State& state) {
    // Text-like data: what packing is for (labels, artwork, BMP pictures).
    std::vector<std::uint8_t> data(64 << 20);
    // Values stay within 32 to 92. For i = 100, 10000 >> 7 is 78, 78 % 61 is 17, and the byte is
    // 49.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>((i * i >> 7) % 61 + 32);
    // Goes in as the worst-case capacity and comes back from compress2 as the real length. Without
    // the resize below, the block would claim unused bytes after the stream.
    uLongf packedSize = compressBound(data.size());
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, data.data(), data.size(), 6);
    packed.resize(packedSize);
    const MemoryByteSource source(packed);
    for (auto _ : state) {
        NullSink sink;
        ExtractBlock(source, {0, std::int64_t(data.size()), std::int64_t(packed.size()), true},
                     sink, kMaxFileBlockSize, "bench");
    }
    // Counts unpacked bytes, so the speed is that of the output and compares with BM_ExtractRaw.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
