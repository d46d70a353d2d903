#pragma once
// The caption translations a package carries: text in lines, where a line without "=" starts a
// section and names it, and a line "English=translated" (split at its first "=") belongs to the
// section above it. The panel uses the section named exactly "Screen Saver". In both texts the
// three characters "#13" stand for a line break.
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

struct TTranslationTable {
    std::vector<std::string> English;
    std::vector<std::string> Translated;  // parallel to English
};

// The lines of the section named `section` (compared exactly, case and all).
TTranslationTable ParseTranslations(std::string_view text,
                                    std::string_view section = "Screen Saver");

// The translation of text: its line breaks (CR LF) are written "#13" for the look-up, which
// compares exactly; the match's "#13" become CR LF again. Without a match (or an empty table)
// the text comes back unchanged.
std::string Translate(const TTranslationTable& table, std::string_view text);

}  // namespace lumivale
