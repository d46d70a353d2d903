#pragma once
// The HTML5 named character references ("nbsp", "eacute", "NotSubset"): the characters of a
// name written with a ";" after it in a feed that never declared it.
#include <string_view>

namespace lumivale {

// The name's text in UTF-8 (one or two characters), or empty for a name that is not in the
// table. Names are case-sensitive and given without "&" and ";".
std::string_view HtmlEntityText(std::string_view name);

}  // namespace lumivale
