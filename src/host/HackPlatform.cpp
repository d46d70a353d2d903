#include "host/HackPlatform.h"

#include <iostream>

namespace lumivale {

void THackPlatform::ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) {
    // Nobody could answer a box under the daemon's window: the message goes to stderr only.
    std::cerr << utf8Caption << ": " << utf8Text << std::endl;
}

}  // namespace lumivale
