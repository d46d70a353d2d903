/*
 * Translates between the states of the panel's controls and the values stored for them, without
 * touching a control. PositionForStretch and StretchForPosition undo each other for codes 0 to 6,
 * as both follow the tags of kPositionChoices. The functions share no state and may be called in
 * any order.
 */
#include "settings/PanelRules.h"

namespace lumivale {

TPositionFill PositionForStretch(std::int32_t stretch) {
    TPositionFill fill;
    // The indices are positions in kPositionChoices, so reordering that table means changing these
    // cases too.
    switch (stretch) {
        case 0:
            fill.Index = 1;
            break;
        case 1:
            fill.Index = 3;
            break;
        case 2:
        case 3:
            fill.Index = 4;
            break;
        case 4:
        case 5:
            fill.Index = 2;
            break;
        case 6:
            fill.Index = 0;
            break;
        default:
            break;
    }
    if (stretch == 2 || stretch == 4) fill.Radio = TPositionRadio::Center;
    if (stretch == 3 || stretch == 5) fill.Radio = TPositionRadio::Random;
    return fill;
}

std::int32_t StretchForPosition(int index, bool randomChecked) {
    if (index < 0 || index >= static_cast<int>(kPositionChoices.size())) return 0;
    const TPositionChoice& choice = kPositionChoices[static_cast<std::size_t>(index)];
    // Index 2 has tag 4, so it gives 4 when centred and 5 when random. Index 0 shows no radios and
    // gives 6 even if the random radio is still checked from an earlier choice.
    return choice.Tag + (choice.RadiosShown && randomChecked ? 1 : 0);
}

TExitBoxes KeepOneExitCondition(TExitBoxes boxes, int clicked) {
    for (const bool on : boxes)
        if (on) return boxes;
    if (clicked >= 0 && clicked < kExitBoxCount) boxes[static_cast<std::size_t>(clicked)] = true;
    return boxes;
}

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A scheme: a letter, then letters, digits, '+', '-' or '.', then ':' not followed by a digit
// (which would make it a host and its port).
bool HasScheme(std::string_view url) {
    if (url.empty() || !IsAsciiLetter(url[0])) return false;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        // "mailto:x" has a scheme, "example.org:8080/x" does not because 8 follows the colon, and
        // a colon that ends the text counts as a scheme.
        if (c == ':') return i + 1 >= url.size() || !IsAsciiDigit(url[i + 1]);
        // A slash before any colon ends the search, so "example.org/a:b" has no scheme.
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

std::string WebsiteAddress(std::string_view url) {
    if (url.empty() || HasScheme(url)) return std::string(url);
    return "http://" + std::string(url);
}

}  // namespace lumivale
