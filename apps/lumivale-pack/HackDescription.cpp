/*
 * Builds the text of two small desktop files for a finished screen saver, an XML description and a
 * desktop entry, and returns each as a string without writing it anywhere. Both take their label
 * from the package title, converted to UTF-8, and fall back to the saver's own name when the title
 * is empty. Text is converted first, then shortened where needed, and escaped last, so no escape
 * sequence can be cut in half.
 */
#include "HackDescription.h"

#include "package/Cp1252.h"

namespace lumivale::pack {
namespace {

constexpr std::size_t kLongestDescription = 600;

// Text for an attribute or element: markup characters escaped, control characters dropped.
std::string Escaped(const std::string& utf8) {
    std::string out;
    // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80 or
    // higher, so they match no case and pass the unsigned comparison below unchanged.
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') out += c;
        }
    }
    return out;
}

std::string FirstParagraph(std::string text) {
    for (auto& c : text)
        if (c == '\r') c = '\n';
    const auto blank = text.find("\n\n");
    if (blank != std::string::npos) text.resize(blank);
    if (text.size() > kLongestDescription) {
        text.resize(kLongestDescription);
        // Cut at a word, not inside one.
        const auto space = text.find_last_of(" \n");
        // A text whose last space is at 590 ends there. If the last space is at 120, cutting there
        // would lose too much, so the full 600 bytes stay.
        if (space != std::string::npos && space > kLongestDescription / 2) text.resize(space);
        text += "...";
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::string HackDescriptionXml(const std::string& program, const std::string& title,
                               const std::string& about) {
    const std::string label = title.empty() ? program : Cp1252ToUtf8(title);
    std::string description = FirstParagraph(Cp1252ToUtf8(about));
    // An about text that is empty or holds only spaces gets this stock sentence, so the element
    // has content.
    if (description.empty()) description = "A slideshow screen saver.";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<screensaver name=\"" +
           Escaped(program) + "\" _label=\"" + Escaped(label) +
           "\">\n"
           "  <command arg=\"-root\"/>\n"
           "  <_description>\n" +
           Escaped(description) +
           "\n"
           "  </_description>\n"
           "</screensaver>\n";
}

namespace {

// One argument of an Exec line: quoted, with the characters the desktop entry format reserves
// escaped, then escaped once more as a string value.
std::string ExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (const char c : arg) {
        // The two passes add up: a $ becomes \$ here and \\$ in the second pass, and a single
        // backslash ends up as four.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';  // a field code otherwise
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// A string value on one line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Line breaks become spaces because a key's value ends with its line; a title with a line
        // break would otherwise start a new key.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n' || c == '\r' || c == '\t')
            out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

}  // namespace

std::string ConfigurationDesktopEntry(const std::string& saver, const std::string& title) {
    const std::string name = OneLine(title.empty() ? saver : Cp1252ToUtf8(title));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           name +
           " settings\n"
           "Comment=Settings of the " +
           name +
           " screen saver\n"
           "Exec=" +
           ExecArgument(saver) +
           " /c\n"
           "Icon=preferences-desktop-screensaver\n"
           "Terminal=false\n"
           "Categories=Settings;DesktopSettings;\n";
}

}  // namespace lumivale::pack
