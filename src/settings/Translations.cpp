/*
 * Splits caption text into two parallel lists and looks captions up in them by linear search.
 * ParseTranslations appends to both lists together, so the index Translate finds in English is
 * also valid in Translated.
 */
#include "settings/Translations.h"

namespace lumivale {
namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not expanded again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TTranslationTable ParseTranslations(std::string_view text, std::string_view section) {
    TTranslationTable table;
    bool inSection = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // A blank line has no equals sign either and so ends the section; a section name met
            // twice adds to the same table.
            inSection = line == section;
        } else if (inSection) {
            table.English.emplace_back(line.substr(0, equals));
            table.Translated.emplace_back(line.substr(equals + 1));
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return table;
}

std::string Translate(const TTranslationTable& table, std::string_view text) {
    if (table.English.empty()) return std::string(text);
    const std::string key = ReplaceAll(std::string(text), "\r\n", "#13");
    // With duplicate keys the first entry wins.
    for (std::size_t i = 0; i < table.English.size(); ++i)
        if (table.English[i] == key) return ReplaceAll(table.Translated[i], "#13", "\r\n");
    return std::string(text);
}

}  // namespace lumivale
