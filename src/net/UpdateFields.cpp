/*
 * Converts the texts of an update into numbers for a slideshow item. Each conversion has a
 * fallback value for text it cannot use, so nothing is reported to the caller and a bad field does
 * not cost the whole item.
 */
#include "net/UpdateFields.h"

#include <charconv>
#include <optional>
#include <string>

#include "base/AsciiCase.h"

namespace lumivale {
namespace {

std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A whole decimal integer (an optional sign, surrounding blanks allowed), or nothing.
std::optional<std::int32_t> Integer(std::string_view text) {
    text = Trim(text);
    // from_chars accepts a minus sign but not a plus sign, so the plus is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12px" gives nothing, and so does a number too large for 32
    // bits.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Characters [first, first + 2) of the text, 1-based, cut where the text ends.
std::string_view Pair(std::string_view text, std::size_t first) {
    // The check keeps substr from throwing when the text ends before the pair starts.
    return first - 1 < text.size() ? text.substr(first - 1, 2) : std::string_view();
}

}  // namespace

std::int32_t LabelPositionFromText(std::string_view text) {
    // The place in this table is the result, so the order must not change.
    static constexpr std::string_view kNames[] = {"top-left",    "top-right",    "top-center",
                                                  "bottom-left", "bottom-right", "bottom-center",
                                                  "center"};
    const std::string name = LowerAscii(Trim(text));
    for (std::int32_t i = 0; i < 7; ++i)
        if (name == kNames[i]) return i;
    return 3;
}

std::uint32_t ColorFromText(std::string_view text) {
    constexpr std::uint32_t kWhite = 0x00FFFFFF;
    // Takes the pairs in the order blue, green, red. "#FF8040" gives "40", "80" and "FF", read
    // together as 0x004080FF. Missing pairs add no digits, so "#FF" reads as 0x000000FF.
    const std::string hex =
        std::string(Pair(text, 6)) + std::string(Pair(text, 4)) + std::string(Pair(text, 2));
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size()) return kWhite;
    return value;
}

std::int32_t LabelCoordinateFromText(std::string_view text) {
    const auto value = Integer(text);
    // A number out of range is not clamped: "1200" gives 50, not 1000.
    return value && *value >= 0 && *value <= 1000 ? *value : 50;
}

std::int32_t FontSizeFromText(std::string_view text) {
    // Negative numbers pass through unchanged, so the text "-1" gives the same result as
    // unreadable text.
    return Integer(text).value_or(-1);
}

std::int32_t SizeModeFromText(std::string_view imageSize, std::string_view imagePos) {
    const std::string size = LowerAscii(imageSize);
    // Matters only for "none" and "fitbig"; the other sizes give the same mode with or without it.
    const bool random = LowerAscii(imagePos) == "random";
    if (size == "fit") return 0;
    if (size == "stretch") return 1;
    if (size == "none") return random ? 3 : 2;
    if (size == "fitbig") return random ? 5 : 4;
    return -1;
}

}  // namespace lumivale
