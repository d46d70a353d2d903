#pragma once
// The media update's command file: an "items" document whose "item" children add a media file
// to the slideshow or retire one added before, and what each command does against the list of
// addresses already known.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

struct TUpdateCommand {
    std::string Command;   // "add" or "delete" (lower-cased)
    std::string FileName;  // the last path segment of Url
    std::string Url;
    std::string Caption;
    std::string LabelPositionText;
    std::string FontColorText;
    std::string LabelXText;
    std::string LabelYText;
    std::string LabelBgText;
    bool Transparent = true;
    bool Antialiased = true;
    bool Shadow = true;
    std::string FontName;
    bool Italic = true;
    bool Bold = true;
    std::string FontSizeText;
    std::string ImageSize;
    std::string ImagePos;
};

// A flag attribute of "caption": a missing attribute, or exactly "no", gives true; any other
// value false. Command files in use rely on this reading.
bool FlagFromAttribute(const std::optional<std::string_view>& value);

// The last path segment of an address ("/" and "\" both separate), query string included.
std::string FileNameFromUrl(std::string_view url);

// The commands of the document in order. A root element not named exactly "items" gives none.
// Throws TXmlError for a document that is not well-formed or carries a DOCTYPE.
std::vector<TUpdateCommand> ParseUpdateCommands(std::string_view document);

// An address known from earlier runs, and whether its item is shown at start.
struct TKnownUpdate {
    std::string Url;
    bool Active = false;
};

// The known addresses; addresses compare without regard to ASCII case.
class TKnownUpdates {
  public:
    // An address already known is not added twice.
    void Add(std::string url, bool active);
    std::optional<std::size_t> Find(std::string_view url) const;
    const std::vector<TKnownUpdate>& Entries() const { return entries_; }

    enum class TAction { None, Delete, Download };
    // What a command asks for, with the list changed to match: "delete" of an active address
    // retires it; "add" of an unknown or retired address downloads it (a retired entry is
    // dropped, the address being new again); anything else does nothing.
    TAction Apply(const TUpdateCommand& command);

  private:
    std::vector<TKnownUpdate> entries_;
};

}  // namespace lumivale
