#pragma once
// The effect check list and the selection string (one character per checked effect, whose code
// is the effect's number): filling the list from a string, building a string from the list, and
// which string to store when the panel closes.
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

// The checked state of `rows` rows (row k, 1-based, is effect k) for the selection: every row
// unchecked, then the row of each character's code checked. Codes that name no row (0, or
// above `rows`) check nothing.
std::vector<bool> StringToEffectList(std::string_view selection, int rows);

// One character per checked row, in row order, its code the row's 1-based number.
std::string EffectListToString(const std::vector<bool>& checked);

// The selection to store for the checked rows. A stored string may repeat an effect to make it
// likelier; when the rows checked are exactly the effects the stored string names, the stored
// string is kept as it was, so that opening and closing the panel keeps those weights.
std::string SelectionToStore(std::string_view stored, const std::vector<bool>& checked);

}  // namespace lumivale
