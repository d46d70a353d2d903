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
int Folder(const Args& args);
int Adopt(const Args& args);
int Render(const Args& args);

// Prints one line on stderr: newlines inside the message become spaces.
void PrintError(const std::string& message);
// Prints the usage on stderr after the problem, or on stdout when there is none (--help).
int Usage(const std::string& problem);

}  // namespace lumivale::pack
