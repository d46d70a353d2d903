#pragma once
// Frame actions of a movie's script (ActionScript 1 and 2 byte code), as the saver writes them.
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivale {

// GetURL "FSCommand:<command>" with an empty target: the movie runs the script command.
std::vector<std::uint8_t> ScriptCommandAction(std::string_view command);

}  // namespace lumivale
