#pragma once
// The builder's manifest: a JSON description of a screen saver (settings defaults, texts, items,
// masks, sounds, melodies, pictures, named data) turned into a package description. Every
// mistake is reported with its place in the manifest ("items[2].Duration: ...").
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "package/PackageWriter.h"

namespace lumivale {

class ManifestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Relative file names are taken from `baseDir`.
PackageDescription ParseManifest(const nlohmann::json& manifest,
                                 const std::filesystem::path& baseDir);

// The largest manifest file read.
inline constexpr std::size_t kMaxManifestBytes = 16u << 20;

// Reads the file (comments allowed) and parses it against the file's folder.
PackageDescription LoadManifest(const std::filesystem::path& file);

// The settings a new package has unless the manifest says otherwise.
TPackageTrailer DefaultSettings();
// A new item's record fields unless the manifest says otherwise.
TImgData DefaultItemRecord();

}  // namespace lumivale
