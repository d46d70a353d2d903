#pragma once
// Where a part that failed says so: one line on stderr, "what: reason". The saver goes on
// without that part.
#include <exception>
#include <string_view>

namespace lumivale {

void ReportFailure(std::string_view what, const std::exception& error);

}  // namespace lumivale
