#pragma once
// Where a subcommand writes its result (-o PATH). A symlink is followed to its target. A regular
// file, or a name not yet taken, is written through a temporary file beside it that replaces it
// only on success, so a failure never leaves a half-written or clobbered file behind. Anything
// else (a device, a FIFO, a terminal) is written through: the result is made in an unnamed
// temporary file first and then copied to it in order, so the device node stays what it was.
#include <filesystem>
#include <memory>
#include <string>

#include "package/ByteSink.h"

namespace lumivale::pack {

class OutputFile {
  public:
    // mode: the permissions of a new or replaced regular file.
    OutputFile(std::string out, unsigned mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write the result; it can seek and patch.
    FileSink& Sink() { return *sink_; }
    // Puts the result in place; throws std::runtime_error with a message when it cannot (a
    // full device, a folder that cannot be written).
    void Commit();

  private:
    void CopyThrough();

    std::string out_;               // as given, for messages
    std::filesystem::path target_;  // symlinks resolved
    std::filesystem::path temp_;    // beside a regular target; empty when writing through
    unsigned mode_;
    bool through_ = false;
    bool committed_ = false;
    std::unique_ptr<FileSink> sink_;
};

}  // namespace lumivale::pack
