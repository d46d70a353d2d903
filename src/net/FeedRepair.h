#pragma once
// The repairs that make a feed as served into XML the reader accepts, done in one pass over its
// UTF-8 text: an HTML named character reference ("&nbsp;") becomes its characters; an "&" that
// starts no reference is a literal ampersand; a numeric reference to a character XML forbids
// becomes U+FFFD, and one to 0x80 to 0x9F the windows-1252 character browsers show for it; a "<"
// before a space, digit or "=" is a literal "<"; bytes that are not UTF-8, and the characters
// U+FFFE and U+FFFF, become U+FFFD; control characters XML forbids are dropped. CDATA sections,
// comments and processing instructions keep their "&" and "<" as they are.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumivale {

class TFeedRepair {
  public:
    // At most `maxBytes` of repaired text are kept: a longer one is cut, at a character's start.
    // A tag longer than 1 MB or with more than 256 attributes also ends the text, before it.
    TFeedRepair(std::string_view utf8, std::size_t maxBytes);
    TFeedRepair(const TFeedRepair&) = delete;
    TFeedRepair& operator=(const TFeedRepair&) = delete;

    // The repaired text: the input itself when it needed no repair.
    std::string_view Text() const { return text_; }
    bool Repaired() const { return repaired_; }

  private:
    std::string owned_;
    std::string_view text_;
    bool repaired_ = false;
};

}  // namespace lumivale
