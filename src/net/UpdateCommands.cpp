/*
 * Reads the command document into a list of commands and decides what each one means for the
 * addresses already known. Parsing only collects texts and flags. The decision is made in Apply,
 * which changes the list as it answers, so commands must be applied in document order, and each
 * one sees the effect of those before it.
 */
#include "net/UpdateCommands.h"

#include "net/XmlDocument.h"
#include "base/AsciiCase.h"

namespace lumivale {
namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The returned view points into `holder`, so it is valid only until the holder is reused or
// destroyed. Nothing is returned for a missing attribute, which the flag reading treats
// differently from an empty one.
std::optional<std::string_view> AttributeOf(TSafeXmlReader& xml, std::string_view name,
                                            std::string& holder) {
    if (!xml.HasAttribute(name)) return std::nullopt;
    holder = xml.Attribute(name);
    return std::string_view(holder);
}

void ReadCaption(TSafeXmlReader& xml, TUpdateCommand& c) {
    c.LabelPositionText = xml.Attribute("labelposition");
    c.FontColorText = xml.Attribute("fontcolor");
    c.LabelXText = xml.Attribute("labelx");
    c.LabelYText = xml.Attribute("labely");
    c.LabelBgText = xml.Attribute("fontbg");
    c.FontName = xml.Attribute("fontname");
    c.FontSizeText = xml.Attribute("fontsize");
    std::string value;
    // One holder serves all five flags, because each view is used up before the next attribute is
    // read.
    c.Transparent = FlagFromAttribute(AttributeOf(xml, "transparent", value));
    c.Antialiased = FlagFromAttribute(AttributeOf(xml, "antialiased", value));
    c.Shadow = FlagFromAttribute(AttributeOf(xml, "shadow", value));
    c.Italic = FlagFromAttribute(AttributeOf(xml, "italic", value));
    c.Bold = FlagFromAttribute(AttributeOf(xml, "bold", value));
    c.Caption = Trimmed(xml.ElementText());
}

TUpdateCommand ReadCommand(TSafeXmlReader& xml) {
    TUpdateCommand c;
    while (xml.NextChildElement()) {
        const std::string name = xml.LocalName();
        if (name == "command") {
            // Lower-cased here because Apply compares the command exactly.
            c.Command = LowerAscii(Trimmed(xml.ElementText()));
        } else if (name == "url") {
            c.Url = Trimmed(xml.ElementText());
            // Derived from the trimmed address, so blanks around the element's text do not end up
            // in the name.
            c.FileName = FileNameFromUrl(c.Url);
        } else if (name == "caption") {
            ReadCaption(xml, c);
        } else if (name == "imagesize") {
            c.ImagePos = xml.Attribute("position");
            c.ImageSize = Trimmed(xml.ElementText());
        } else {
            xml.SkipElement();
        }
    }
    return c;
}

}  // namespace

bool FlagFromAttribute(const std::optional<std::string_view>& value) {
    // The comparison is exact: "no" gives true, while "No", "yes" and an empty value give false.
    return !value || *value == "no";
}

// "a/b.jpg?x=1" gives "b.jpg?x=1", text without a separator is returned whole, and an address
// ending in a separator gives an empty name.
std::string FileNameFromUrl(std::string_view url) {
    const auto slash = url.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::vector<TUpdateCommand> ParseUpdateCommands(std::string_view document) {
    TSafeXmlReader xml(document);
    std::vector<TUpdateCommand> commands;
    if (!xml.NextStartElement() || xml.LocalName() != "items") return commands;
    while (xml.NextChildElement()) {
        if (xml.LocalName() == "item")
            commands.push_back(ReadCommand(xml));
        else
            xml.SkipElement();
    }
    return commands;
}

void TKnownUpdates::Add(std::string url, bool active) {
    // The first entry for an address wins, and its active flag is not changed by a later call.
    if (Find(url)) return;
    entries_.push_back({std::move(url), active});
}

std::optional<std::size_t> TKnownUpdates::Find(std::string_view url) const {
    const std::string wanted = LowerAscii(url);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (LowerAscii(entries_[i].Url) == wanted) return i;
    return std::nullopt;
}

// For an unknown address, "add", "add", "delete", "add" gives Download, None, Delete, Download.
// The list changes before the caller has acted on the answer, so a download that fails later still
// leaves the address active here.
TKnownUpdates::TAction TKnownUpdates::Apply(const TUpdateCommand& command) {
    const auto pos = Find(command.Url);
    if (command.Command == "delete") {
        if (!pos || !entries_[*pos].Active) return TAction::None;
        entries_[*pos].Active = false;
        return TAction::Delete;
    }
    if (command.Command == "add") {
        if (pos && entries_[*pos].Active) return TAction::None;
        // The retired entry is removed before the new one is appended, which keeps one entry per
        // address. Positions from earlier Find calls may no longer hold after this.
        if (pos) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*pos));
        // A second "add" of the same address in one file does not download it again.
        entries_.push_back({command.Url, true});
        return TAction::Download;
    }
    return TAction::None;
}

}  // namespace lumivale
