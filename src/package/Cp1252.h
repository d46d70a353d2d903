#pragma once
// Text in the package is Windows-1252. It is converted to UTF-8 at the edges (JSON, widgets)
// and kept as raw bytes everywhere else.
#include <optional>
#include <string>
#include <string_view>

namespace lumivale {

// Every byte decodes; the five bytes without a Windows-1252 character (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the C1 control characters of the same value, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view bytes);

// Empty when the text is not valid UTF-8 or holds a character Windows-1252 cannot store.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace lumivale
