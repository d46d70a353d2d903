#pragma once
// The character set of a feed as it came from a server, and the feed in UTF-8. The byte order
// mark comes first, then the XML declaration's encoding, then the charset of the HTTP
// Content-Type, then UTF-8. The labels "iso-8859-1", "us-ascii" and their aliases are read as
// windows-1252, as browsers read them; bytes that are not valid in the encoding become U+FFFD.
#include <string>
#include <string_view>

namespace lumivale {

// The charset parameter of a Content-Type value ("text/xml; charset=ISO-8859-1"), lower-cased
// and without quotes; empty without one.
std::string CharsetFromContentType(std::string_view contentType);

// A feed's text in UTF-8 (not yet checked: an undecoded UTF-8 document may still hold invalid
// bytes), without byte order mark, leading white space and XML declaration, so that the XML
// reader takes it as UTF-8 whatever the declaration said.
class TFeedUtf8 {
  public:
    TFeedUtf8(std::string_view document, std::string_view httpCharset);
    TFeedUtf8(const TFeedUtf8&) = delete;
    TFeedUtf8& operator=(const TFeedUtf8&) = delete;

    std::string_view Text() const { return decoded_ ? std::string_view(owned_) : borrowed_; }
    // The encoding read: "utf-8", "windows-1252", "utf-16le", or another label of the decoder.
    const std::string& Encoding() const { return encoding_; }

  private:
    std::string owned_;
    std::string_view borrowed_;
    bool decoded_ = false;
    std::string encoding_;
};

}  // namespace lumivale
