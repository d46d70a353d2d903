#pragma once
// The pictures of a build made fit for a package (see pictureimport/PictureImport.h), on every
// core: each worker holds one picture at a time, and the converted pictures wait in files, so
// memory does not grow with their number.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/PackageWriter.h"
#include "pictureimport/PictureImport.h"

namespace lumivale::pack {

// A private folder for the converted pictures, removed with what it holds.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct TPictureOutcome {
    enum class Kind { Kept, Converted, Skipped } Result = Kind::Skipped;
    std::filesystem::path Stored;  // the file to store: the picture itself, or its conversion
    std::string Ext;               // what it is stored as
    std::string Note;              // Converted: what was done; Skipped: why
};

using TCountProgress = std::function<void(std::size_t done, std::size_t total)>;

// Imports each file; converted pictures are written into `workDir`. A picture that cannot be
// read is Skipped with the reason; a converted picture that cannot be written throws.
std::vector<TPictureOutcome> ImportPictures(const std::vector<std::filesystem::path>& files,
                                            const TImportOptions& options,
                                            const std::filesystem::path& workDir,
                                            const TCountProgress& progress = {});

// The picture items of a manifest's description imported in place: converted ones are stored
// from their conversion, with its extension. A picture that cannot be read is stored as it is
// (the saver names it when it cannot show it).
void ConvertManifestPictures(PackageDescription& description, const TImportOptions& options,
                             const std::filesystem::path& workDir);

// import-picture FILE OUT PIXELS, the process ImportPictures runs for a HEIF or AVIF picture:
// the picture (converted, or copied when kept) to OUT, its extension and what was done on two
// lines of stdout; the reason on stderr and status 1 when it cannot be imported.
int ImportPictureCommand(const std::vector<std::string>& args);

// --max-size's value: 16 to 65535 pixels.
std::optional<std::int32_t> ParseMaxSize(const std::string& text);

}  // namespace lumivale::pack
