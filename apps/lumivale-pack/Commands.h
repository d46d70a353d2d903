#pragma once
// The subcommands of lumivale-pack. Each returns the process exit status.
#include <string>
#include <vector>

namespace lumivale::pack {

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotFound = 1;  // named: no such entry; build: the build failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoSignature = 3;
inline constexpr int kExitUnreadable = 4;

using Args = std::vector<std::string>;

int Inspect(const Args& args);
int Extract(const Args& args);
int Named(const Args& args);
int Build(const Args& args);

// Prints one line on stderr: newlines inside the message become spaces.
void PrintError(const std::string& message);
int Usage(const std::string& problem);

// Writes through a temporary file beside `out` that replaces it only on success, so a failure
// never leaves a half-written or clobbered file behind.
class AtomicOutput {
  public:
    explicit AtomicOutput(std::string out);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    const std::string& TempPath() const { return temp_; }
    void Commit(unsigned mode);

  private:
    std::string out_;
    std::string temp_;
    bool committed_ = false;
};

}  // namespace lumivale::pack
