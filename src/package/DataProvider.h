#pragma once
// How overlays read their artwork and settings: by data name, without knowing where the data
// comes from. A list of runtime name=value lines is shared by all overlays of one run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/ByteSource.h"
#include "package/NamedData.h"

namespace lumivale {

class TOverlayDataProvider {
  public:
    virtual ~TOverlayDataProvider() = default;

    // Found: the stream is emptied and then holds the blob. Not found: false, stream unchanged.
    virtual bool GetStream(std::vector<std::uint8_t>& stream, std::string_view name) = 0;
    // Found: text holds the blob's bytes (Windows-1252). Not found: false, text unchanged.
    virtual bool GetString(std::string& text, std::string_view name) = 0;
    // Found: value is 0, then the blob when it is 4 bytes (true); any other size gives false.
    // Not found: false, value unchanged.
    virtual bool GetInteger(std::int32_t& value, std::string_view name) = 0;
    virtual bool DataExists(std::string_view name) = 0;
    virtual void ResetOverlays(bool flag) = 0;

    // Runtime values: names compare without regard to case, the first line wins, an empty
    // value removes the line.
    std::string GetValue(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);

  private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// Reads the package's named data. Every read opens the package anew and closes it; only the
// directory is kept in memory.
class TSaverDataProvider final : public TOverlayDataProvider {
  public:
    using SourceOpener = std::function<std::unique_ptr<ByteSource>()>;

    TSaverDataProvider(TNamedDataDirectory directory, SourceOpener open);

    bool GetStream(std::vector<std::uint8_t>& stream, std::string_view name) override;
    bool GetString(std::string& text, std::string_view name) override;
    bool GetInteger(std::int32_t& value, std::string_view name) override;
    bool DataExists(std::string_view name) override;
    void ResetOverlays(bool flag) override;

    // The overlays' reset, installed by the saver window once the overlays exist.
    void SetResetHandler(std::function<void(bool)> handler) { reset_ = std::move(handler); }

  private:
    const TNamedDataLookup* Find(std::string_view name) const;
    // Throws PackageError when the blob lies outside the file.
    std::vector<std::uint8_t> ReadBlob(const TNamedDataLookup& entry) const;

    TNamedDataDirectory directory_;
    SourceOpener open_;
    std::function<void(bool)> reset_;
};

// Largest named blob read into memory.
inline constexpr std::int64_t kMaxNamedBlobSize = std::int64_t{256} << 20;

}  // namespace lumivale
