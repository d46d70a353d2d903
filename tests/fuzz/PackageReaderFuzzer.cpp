// Feeds arbitrary files to everything that reads a package: the reader, the JSON report, every
// record's payload extraction and the named-data lookup.
#include <cstddef>
#include <cstdint>

#include "package/BlockExtractor.h"
#include "package/DataProvider.h"
#include "package/InspectJson.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

namespace {

using namespace lumivale;

// Keeps only a count, so a declared size never turns into memory.
class CountingSink final : public ByteSink {
  public:
    void Write(std::span<const std::uint8_t> bytes) override { n_ += bytes.size(); }
    std::uint64_t Position() const override { return n_; }

  private:
    std::uint64_t n_ = 0;
};

constexpr std::int64_t kFuzzLimit = 1 << 20;

// Each block gets its own try, so a record that fails with PackageError doesn't keep the later
// ones from being extracted. Any other exception escapes and ends the run.
void TryExtract(const ByteSource& source, const BlockRef& block) {
    try {
        CountingSink sink;
        const auto n = ExtractBlock(source, block, sink, kFuzzLimit, "fuzz");
        // Extraction may not report more bytes than the block declares; the trap kills the
        // process, which the fuzzer records as a crash.
        if (n > static_cast<std::uint64_t>(block.Size)) __builtin_trap();
    } catch (const PackageError&) {
    }
}

}  // namespace

// An input that ReadPackage rejects with PackageError ends here as a normal result; the later
// steps run only on a package that was read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryByteSource source({data, size}, "fuzz");
    TPackage p;
    try {
        p = ReadPackage(source);
    } catch (const PackageError&) {
        return 0;
    }
    (void)InspectJson(p).dump();
    for (const auto& item : p.Items) TryExtract(source, ItemBlock(p, item));
    for (const auto& mask : p.Masks) TryExtract(source, MaskBlock(p, mask));
    for (const auto& sound : p.EnterSounds) TryExtract(source, EnterSoundBlock(p, sound));
    for (const auto& melody : p.Melodies) TryExtract(source, MelodyBlock(p, melody));
    // Asks for sections 1 to 10 whatever the package holds.
    for (int s = 1; s <= 10; ++s) TryExtract(source, SectionBlock(p, static_cast<Section>(s)));

    TSaverDataProvider provider(p.Named,
                                [&] { return std::make_unique<MemoryByteSource>(source); });
    for (const auto& entry : p.Named.Entries) {
        const std::string name = entry.EntryName;
        try {
            std::vector<std::uint8_t> stream;
            std::int32_t value = 0;
            // Both lookups share one try, so GetInteger runs only when GetStream didn't throw. The
            // results are dropped: only a crash or a foreign exception matters.
            provider.GetStream(stream, name);
            provider.GetInteger(value, name);
        } catch (const PackageError&) {
        }
    }
    return 0;
}
