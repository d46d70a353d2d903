/*
 * Converts between the selection string and the rows' checked flags. Turning a string into flags
 * loses its order and repeats, so SelectionToStore compares flags rather than strings before it
 * rebuilds anything.
 */
#include "settings/EffectSelection.h"

namespace lumivale {

std::vector<bool> StringToEffectList(std::string_view selection, int rows) {
    std::vector<bool> checked(rows > 0 ? static_cast<std::size_t>(rows) : 0, false);
    for (const char c : selection) {
        // Widened through unsigned char, so that codes 128 to 255 stay positive where char is
        // signed.
        const int code = static_cast<unsigned char>(c);
        if (code >= 1 && code <= rows) checked[static_cast<std::size_t>(code - 1)] = true;
    }
    return checked;
}

std::string EffectListToString(const std::vector<bool>& checked) {
    std::string selection;
    for (std::size_t row = 0; row < checked.size() && row < 255; ++row)
        if (checked[row]) selection.push_back(static_cast<char>(row + 1));
    return selection;
}

std::string SelectionToStore(std::string_view stored, const std::vector<bool>& checked) {
    // With "\3\1\3" stored, three rows and rows 1 and 3 checked, the flags match and the repeat
    // survives; unchecking row 1 gives "\3".
    if (StringToEffectList(stored, static_cast<int>(checked.size())) == checked)
        return std::string(stored);
    return EffectListToString(checked);
}

}  // namespace lumivale
