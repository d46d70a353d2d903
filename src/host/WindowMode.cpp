/*
 * Turns the arguments after "--window" into a size and a settings flag, or into a message naming
 * the first argument that does not fit.
 */
#include "host/WindowMode.h"

#include <charconv>

namespace lumivale {
namespace {

// The message in ReadWindowRequest spells these limits out, so both must change together.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 7680;

std::optional<int> Side(std::string_view text) {
    int v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Reading must use up the whole text, so "640a" fails, as does a number too large for int.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    if (v < kMinSide || v > kMaxSide) return {};
    return v;
}

}  // namespace

TWindowParse ReadWindowRequest(const std::vector<std::string>& arguments) {
    TWindowParse parse;
    if (arguments.empty() || arguments[0] != "--window") return parse;
    TWindowRequest request;
    bool sized = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--settings") {
            request.UseSettings = true;
            continue;
        }
        const auto x = a.find('x');
        const auto w =
            x == std::string::npos ? std::nullopt : Side(std::string_view(a).substr(0, x));
        const auto h =
            x == std::string::npos ? std::nullopt : Side(std::string_view(a).substr(x + 1));
        // A second size is refused too. "640x480x2" splits at its first "x", and "480x2" is no
        // number.
        if (sized || !w || !h) {
            parse.Problem =
                "--window takes a size WIDTHxHEIGHT (each 64 to 7680) and --settings, "
                "not \"" +
                a + "\"";
            return parse;
        }
        request.Width = *w;
        request.Height = *h;
        sized = true;
    }
    parse.Request = request;
    return parse;
}

}  // namespace lumivale
