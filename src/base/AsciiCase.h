#pragma once
// Case changes of ASCII letters only: extensions, value names and keywords compare this way,
// and Windows-1252 letters above 0x7F stay as they are.
#include <string>
#include <string_view>

namespace lumivale {

inline std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string LowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace lumivale
