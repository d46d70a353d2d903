/*
 * Writes the failure line and flushes it at once with std::endl.
 */
#include "base/Report.h"

#include <iostream>

namespace lumivale {

void ReportFailure(std::string_view what, const std::exception& error) {
    std::cerr << what << ": " << error.what() << std::endl;
}

}  // namespace lumivale
