#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"

namespace lumivale::pack {

void PrintError(const std::string& message) {
    std::string line = "lumivale-pack: " + message;
    for (auto& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
}

int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "lumivale-pack: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage:\n"
                 "  lumivale-pack inspect FILE\n"
                 "  lumivale-pack extract FILE (--item|--mask|--sound|--melody) I -o OUT\n"
                 "  lumivale-pack named FILE NAME -o OUT\n"
                 "  lumivale-pack build MANIFEST.json -o OUT [--runtime PATH]\n");
    return kExitUsage;
}

AtomicOutput::AtomicOutput(std::string out) : out_(std::move(out)) {
    const std::filesystem::path p(out_);
    temp_ =
        (p.parent_path() / ("." + p.filename().string() + ".partial-" + std::to_string(::getpid())))
            .string();
}

AtomicOutput::~AtomicOutput() {
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicOutput::Commit(unsigned mode) {
    if (::chmod(temp_.c_str(), mode) != 0 || std::rename(temp_.c_str(), out_.c_str()) != 0)
        throw std::runtime_error(out_ + ": cannot be written");
    committed_ = true;
}

}  // namespace lumivale::pack
