/*
 * Turns a feed's raw bytes into UTF-8 text for an XML reader. CharsetFromContentType takes a label
 * out of an HTTP header value; the TFeedUtf8 constructor weighs such a label against the byte
 * order mark and the XML declaration and does all its work at once. Text read as UTF-8 is only
 * viewed, not copied, so the caller's document must outlive the object; text in another encoding
 * is converted into a string the object owns.
 */
#include "net/FeedCharset.h"

#include <QString>
#include <QStringDecoder>
#include <array>

#include "base/AsciiCase.h"
#include "package/Cp1252.h"

namespace lumivale {
namespace {

// An XML declaration longer than this is no declaration.
constexpr std::size_t kMaxDeclaration = 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view SkipSpaces(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    return text;
}

// What ReadDeclaration found. End lies just past the "?>", so removing End bytes drops the
// declaration, and 0 removes nothing.
struct TDeclaration {
    std::size_t End = 0;   // 0: no declaration
    std::string Encoding;  // lower case; empty when not given
};

// The XML declaration at the start of `text`, if any.
TDeclaration ReadDeclaration(std::string_view text) {
    // White space or "?" must follow, so that "<?xml-stylesheet" is not taken for the declaration.
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !(IsSpace(text[5]) || text[5] == '?'))
        return {};
    const std::size_t end = text.substr(0, kMaxDeclaration).find("?>");
    if (end == std::string_view::npos) return {};
    // From here on the declaration counts as found: a missing or malformed encoding returns with
    // End set and Encoding empty, so the caller still cuts the declaration off.
    TDeclaration d;
    d.End = end + 2;
    const std::string_view inner = text.substr(5, end - 5);
    std::size_t at = inner.find("encoding");
    if (at == std::string_view::npos) return d;
    std::string_view rest = SkipSpaces(inner.substr(at + 8));
    if (rest.empty() || rest.front() != '=') return d;
    rest = SkipSpaces(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return d;
    // The value ends at the same kind of quote that opened it.
    const std::size_t close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) return d;
    d.Encoding = LowerAscii(Trimmed(rest.substr(1, close - 1)));
    return d;
}

// The comparison is exact, so labels must arrive trimmed and in lower case.
bool IsOneOf(std::string_view label, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names)
        if (label == name) return true;
    return false;
}

bool IsUtf8Label(std::string_view label) {
    return IsOneOf(label, {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8",
                           "x-unicode20utf8"});
}

bool IsWindows1252Label(std::string_view label) {
    return IsOneOf(
        label, {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso88591",
                "iso_8859-1", "iso_8859-1:1987", "iso-ir-100", "latin1", "l1", "cp819", "ibm819",
                "csisolatin1", "us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "csascii"});
}

std::string Decode(QStringDecoder& decoder, std::string_view bytes) {
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
}

}  // namespace

std::string CharsetFromContentType(std::string_view contentType) {
    const std::string lower = LowerAscii(contentType);
    std::size_t at = 0;
    while ((at = lower.find("charset", at)) != std::string::npos) {
        std::string_view rest = SkipSpaces(std::string_view(lower).substr(at + 7));
        // Moving on before the test lets the search pass a "charset" without "=" instead of
        // finding it again forever.
        at += 7;
        if (rest.empty() || rest.front() != '=') continue;
        rest = SkipSpaces(rest.substr(1));
        if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
            // Without a closing quote the value runs to the end of the header.
            const std::size_t close = rest.find(rest.front(), 1);
            return std::string(Trimmed(rest.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        }
        const std::size_t end = rest.find_first_of("; \t");
        return std::string(rest.substr(0, end));
    }
    return {};
}

TFeedUtf8::TFeedUtf8(std::string_view document, std::string_view httpCharset) {
    const auto starts = [&](std::string_view prefix) { return document.starts_with(prefix); };
    // UTF-16, told by its byte order mark or by the zero byte of a first "<".
    const bool bigEndian = starts("\xFE\xFF") || starts(std::string_view("\0<", 2));
    // This comes before any label is looked at, because ReadDeclaration compares single bytes and
    // would not recognise a declaration in UTF-16.
    if (bigEndian || starts("\xFF\xFE") || starts(std::string_view("<\0", 2))) {
        QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        encoding_ = bigEndian ? "utf-16be" : "utf-16le";
        // Only a real mark is cut off; a document told by its "<" keeps that character.
        const bool mark = starts("\xFE\xFF") || starts("\xFF\xFE");
        owned_ = Decode(decoder, document.substr(mark ? 2 : 0));
        decoded_ = true;
        const std::string_view text = SkipSpaces(owned_);
        // The view points into owned_, so the length is worked out before the erase: two leading
        // spaces and a declaration of 38 bytes give 40.
        const std::size_t skip = owned_.size() - text.size() + ReadDeclaration(text).End;
        owned_.erase(0, skip);
        return;
    }
    const bool mark = starts("\xEF\xBB\xBF");
    std::string_view body = SkipSpaces(document.substr(mark ? 3 : 0));
    const TDeclaration declaration = ReadDeclaration(body);
    body.remove_prefix(declaration.End);

    // The first source that has a label wins, so a declaration overrules the HTTP charset.
    std::string label = mark                            ? std::string("utf-8")
                        : !declaration.Encoding.empty() ? declaration.Encoding
                                                        : LowerAscii(Trimmed(httpCharset));
    // A UTF-16 or UTF-32 label on bytes that are neither is a wrong label.
    if (label.empty() || label.starts_with("utf-16") || label.starts_with("utf-32") ||
        label == "unicode")
        label = "utf-8";
    if (IsUtf8Label(label)) {
        encoding_ = "utf-8";
        borrowed_ = body;
        return;
    }
    // Tested before Qt is asked, whose own decoder for "iso-8859-1" would give Latin-1 instead.
    if (IsWindows1252Label(label)) {
        encoding_ = "windows-1252";
        // The five bytes without a windows-1252 character stay C1 controls, as browsers keep them.
        owned_ = Cp1252ToUtf8(body);
        decoded_ = true;
        return;
    }
    QStringDecoder decoder(label.c_str());
    if (!decoder.isValid()) {
        // A label nobody knows: UTF-8, where every byte that does not fit becomes U+FFFD.
        encoding_ = "utf-8";
        borrowed_ = body;
        return;
    }
    encoding_ = label;
    owned_ = Decode(decoder, body);
    decoded_ = true;
}

}  // namespace lumivale
