/*
 * Writes one GetURL action that makes a movie run a script command; the caller adds the zero byte
 * that ends a list of actions.
 */
#include "flash/SwfActions.h"

#include <string>

namespace lumivale {

std::vector<std::uint8_t> ScriptCommandAction(std::string_view command) {
    constexpr std::uint8_t kActionGetUrl = 0x83;
    const std::string url = "FSCommand:" + std::string(command);
    const std::size_t size = url.size() + 2;  // the address and the empty target, each ended
    std::vector<std::uint8_t> action;
    action.reserve(3 + size);
    action.push_back(kActionGetUrl);
    // Low byte first: "stop" makes 14 + 2 = 16, written as 16, 0.
    action.push_back(std::uint8_t(size));
    action.push_back(std::uint8_t(size >> 8));
    for (const char c : url) action.push_back(std::uint8_t(c));
    action.push_back(0);
    action.push_back(0);
    return action;
}

}  // namespace lumivale
