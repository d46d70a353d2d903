#pragma once
// The rules of the configuration panel's controls, kept apart from the controls: the position
// combo and the size-and-position code it stands for, the item-order radios, the exit
// conditions of which one stays on, the website address and the stacking of the Features boxes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivale {

// One entry of the position combo: its caption, the size-and-position code it stands for (the
// combo's tag), and whether the "&Center" / "R&andom position" radios go with it.
struct TPositionChoice {
    std::string_view Caption;
    std::int32_t Tag;
    bool RadiosShown;
};
inline constexpr std::array<TPositionChoice, 5> kPositionChoices{{
    {"Fill screen", 6, false},
    {"Fit screen", 0, false},
    {"Fit only if too big", 4, true},
    {"Stretch (change proportions)", 1, false},
    {"Do not resize", 2, true},
}};

enum class TPositionRadio { Center, Random };

// Where a stored "Stretch" code puts the panel: the combo entry (nothing for a code outside
// 0..6, which leaves the combo as it is) and the radio it checks (nothing leaves the radios).
struct TPositionFill {
    std::optional<int> Index;
    std::optional<TPositionRadio> Radio;
};
TPositionFill PositionForStretch(std::int32_t stretch);

// The code stored for the combo entry: its tag, plus 1 when "R&andom position" is checked and
// the radios go with the entry.
std::int32_t StretchForPosition(int index, bool randomChecked);

// The four exit conditions, in the panel's order.
enum TExitBox { kExitMouseMove, kExitMouseButton, kExitKeyboard, kExitEscape, kExitBoxCount };
using TExitBoxes = std::array<bool, kExitBoxCount>;

// After a click on box `clicked`: when no box is left checked, the clicked one is checked again.
TExitBoxes KeepOneExitCondition(TExitBoxes boxes, int clicked);

// The address "Website..." opens: "http://" is put in front only of an address without a scheme
// of its own ("example.org" or "example.org:8080/x", but not "https://..." or "mailto:...").
std::string WebsiteAddress(std::string_view url);

// The Features boxes that are shown stand from this far below the page's top, one under the
// other.
inline constexpr int kFeaturesTop = 52;
inline constexpr int kFeaturesStep = 22;

}  // namespace lumivale
