/*
 * Reads the start-up arguments in two styles. ReadHackRequest knows the root and window-id options
 * and answers None for other first arguments, which leaves them to ModeLetter, ModeForLetter and
 * HostWindowId. Both styles read numbers through ParseWindowId; a bad one gives HostWindowId an
 * empty result, but ReadHackRequest a Bad request with a message.
 */
#include "host/CommandLine.h"

#include <cctype>
#include <charconv>

namespace lumivale {

std::string ModeLetter(const std::vector<std::string>& arguments) {
    // A lone "/" has no letter and gives "", which ModeForLetter turns into configuration.
    if (arguments.empty() || arguments[0].size() < 2) return {};
    return std::string(
        1, static_cast<char>(std::toupper(static_cast<unsigned char>(arguments[0][1]))));
}

TSaverMode ModeForLetter(std::string_view letter) {
    if (letter == "P") return TSaverMode::Preview;
    if (letter == "S") return TSaverMode::MainSaver;
    if (letter == "A") return TSaverMode::ChangePassword;
    return TSaverMode::Configuration;
}

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
    int base = 10;
    // "0x1F" is read as hexadecimal 1F, 31. A bare "0x" keeps its prefix, is read as decimal and
    // fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so "12ab" is refused by the end
    // check. The 64-bit value lets 0x100000000 be read and then refused as too large. Zero is
    // accepted.
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFu)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> HostWindowId(const std::vector<std::string>& arguments) {
    // A second argument decides alone: "/c:123 x" gives nothing and does not fall back to 123.
    if (arguments.size() >= 2) return ParseWindowId(arguments[1]);
    if (!arguments.empty()) {
        const auto colon = arguments[0].find(':');
        if (colon != std::string::npos)
            return ParseWindowId(std::string_view(arguments[0]).substr(colon + 1));
    }
    return std::nullopt;
}

THackRequest ReadHackRequest(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> envWindow) {
    const auto window = [](std::string_view text, std::string_view what) {
        if (const auto id = ParseWindowId(text)) return THackRequest{THackKind::Window, *id, {}};
        return THackRequest{THackKind::Bad, 0,
                            std::string(what) + " \"" + std::string(text) +
                                "\" is not a window id (decimal or 0x hexadecimal)"};
    };
    // used is the index of the first surplus argument, which must exist.
    const auto extra = [&](std::size_t used) {
        return THackRequest{
            THackKind::Bad, 0,
            "unexpected argument \"" + arguments[used] + "\" after " + arguments[0]};
    };
    if (arguments.empty()) {
        // An empty variable counts as one that is not set.
        if (envWindow && !envWindow->empty()) return window(*envWindow, "XSCREENSAVER_WINDOW");
        return {};
    }
    const std::string& first = arguments[0];
    if (first == "-root" || first == "--root") {
        if (arguments.size() > 1) return extra(1);
        // Under a daemon the root is its own window, named in the environment.
        if (envWindow && !envWindow->empty()) return window(*envWindow, "XSCREENSAVER_WINDOW");
        return {THackKind::Root, 0, {}};
    }
    if (first == "-window-id" || first == "--window-id") {
        if (arguments.size() < 2)
            return {THackKind::Bad, 0, first + " needs a window id (decimal or 0x hexadecimal)"};
        if (arguments.size() > 2) return extra(2);
        return window(arguments[1], first);
    }
    for (const std::string_view prefix : {"--window-id=", "-window-id="})
        if (first.rfind(prefix, 0) == 0) {
            if (arguments.size() > 1) return extra(1);
            return window(std::string_view(first).substr(prefix.size()), first);
        }
    return {};
}

bool IsPresentationName(std::string_view startedAs) {
    const auto slash = startedAs.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? startedAs : startedAs.substr(slash + 1);
    // For "/opt/Show.EXE" the name is "Show.EXE" and its last four characters match. A name of
    // just ".exe" matches too.
    if (name.size() < 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'e' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 'x' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 'e';
}

}  // namespace lumivale
