#pragma once
// Frames as numbered PNG pictures in a folder: frame-000001.png, frame-000002.png ...
#include <cstdint>
#include <filesystem>

#include "render/Bitmap32.h"

namespace lumivale {

class TFrameFolder {
  public:
    // Makes the folder when it does not exist; throws when it cannot be made.
    explicit TFrameFolder(std::filesystem::path folder);
    // The next frame, without its alpha; throws when the file cannot be written.
    void AddFrame(const TBitmap32& frame);
    std::int64_t Written() const { return written_; }
    static std::string FileName(std::int64_t number);  // frame-000001.png for 1

  private:
    std::filesystem::path folder_;
    std::int64_t written_ = 0;
};

}  // namespace lumivale
