#include "host/CommandLine.h"

#include <cctype>
#include <charconv>

namespace lumivale {

std::string ModeLetter(const std::vector<std::string>& arguments) {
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
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFu)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> HostWindowId(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 2) return ParseWindowId(arguments[1]);
    if (!arguments.empty()) {
        const auto colon = arguments[0].find(':');
        if (colon != std::string::npos)
            return ParseWindowId(std::string_view(arguments[0]).substr(colon + 1));
    }
    return std::nullopt;
}

bool IsPresentationName(std::string_view startedAs) {
    const auto slash = startedAs.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? startedAs : startedAs.substr(slash + 1);
    if (name.size() < 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'e' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 'x' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 'e';
}

}  // namespace lumivale
