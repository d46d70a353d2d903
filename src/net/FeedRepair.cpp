#include "net/FeedRepair.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "net/HtmlEntities.h"
#include "package/Cp1252.h"

namespace lumivale {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kMaxEntityName = 40;
constexpr std::size_t kMaxDigits = 8;
// A tag longer than this, or with more attributes, ends the text: the XML reader's time grows
// with the square of the attributes of one element.
constexpr std::size_t kMaxTag = std::size_t{1} << 20;
constexpr std::size_t kMaxAttributes = 256;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr std::uint64_t HasZeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighBits;
}

// Whether any of eight bytes is not plain: above 0x7F, below 0x20, `a` or `b`.
constexpr bool AnySpecial(std::uint64_t w, unsigned char a, unsigned char b) {
    return ((w & kHighBits) | ((w - kOnes * 0x20) & ~w & kHighBits) | HasZeroByte(w ^ (kOnes * a)) |
            HasZeroByte(w ^ (kOnes * b))) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The characters of an HTML reference as XML text: the five that XML marks up stay references.
std::string AsXmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The length of a well-formed UTF-8 sequence at the start of `s` (whose first byte is above
// 0x7F), or 0.
std::size_t Utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

class TPass {
  public:
    TPass(std::string_view in, std::size_t maxBytes, std::string& out)
        : in_(in), max_(maxBytes), out_(out), end_(in.size()) {}

    // True when something was repaired (the text is then in `out`).
    bool Run() {
        const std::size_t n = in_.size();
        std::string_view end;  // inside a section: the text that ends it
        std::size_t i = 0;
        while (i < n && !full_) {
            const unsigned char stop1 = end.empty() ? '&' : static_cast<unsigned char>(end[0]);
            const unsigned char stop2 = end.empty() ? '<' : stop1;
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, in_.data() + i, 8);
                if (AnySpecial(w, stop1, stop2)) break;
                i += 8;
            }
            const std::size_t limit = std::min(n, i + 8);
            for (; i < limit && !full_;) {
                const auto c = static_cast<unsigned char>(in_[i]);
                if (c >= 0x80) {
                    i = Utf8(i);
                } else if (c < 0x20) {
                    if (c != '\t' && c != '\n' && c != '\r') Replace(i, i + 1, {});
                    ++i;
                } else if (!end.empty()) {
                    if (c == stop1 && in_.substr(i, end.size()) == end) {
                        i += end.size();
                        end = {};
                        break;
                    }
                    ++i;
                } else if (c == '&') {
                    i = Reference(i);
                } else if (c == '<') {
                    end = Markup(i);
                    if (end.empty() && i + 1 < n && IsAlpha(in_[i + 1]) && !TagFits(i)) {
                        Cut(i);
                        break;
                    }
                    i += end.empty() ? 1 : (end == "?>" ? 2 : end == "-->" ? 4 : 9);
                    if (!end.empty()) break;
                } else {
                    ++i;
                }
            }
        }
        if (!changed_) return false;
        if (!full_) out_.append(in_.substr(copied_, end_ - copied_));
        return true;
    }

    // Where the input ends: its size, or the start of a tag that was too long.
    std::size_t End() const { return end_; }

  private:
    void Cut(std::size_t at) {
        end_ = at;
        if (changed_) {
            out_.append(in_.substr(copied_, at - copied_));
            copied_ = at;
        }
        full_ = true;  // ends the pass
    }

    // Whether the tag at `at` is short enough: no longer than kMaxTag bytes and with at most
    // kMaxAttributes attributes before its ">" (a "<" ends the look, even inside quotes, where
    // XML does not allow it, so that every byte is looked at once).
    bool TagFits(std::size_t at) const {
        const std::size_t limit = std::min(in_.size(), at + kMaxTag);
        char quote = 0;
        std::size_t attributes = 0;
        for (std::size_t j = at + 1; j < limit; ++j) {
            const char c = in_[j];
            if (c == '<') return true;
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '>') {
                return true;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=' && ++attributes > kMaxAttributes) {
                return false;
            }
        }
        return limit == in_.size();
    }

    void Replace(std::size_t from, std::size_t to, std::string_view with) {
        if (!changed_) {
            out_.reserve(std::min(max_, in_.size() + in_.size() / 8 + 64));
            changed_ = true;
        }
        out_.append(in_.substr(copied_, from - copied_));
        out_.append(with);
        copied_ = to;
        if (out_.size() > max_) full_ = true;
    }

    // At a "<": the end of the section it opens, or empty for markup.
    std::string_view Markup(std::size_t at) {
        const std::string_view rest = in_.substr(at + 1);
        if (rest.starts_with("![CDATA[")) return "]]>";
        if (rest.starts_with("!--")) return "-->";
        if (rest.starts_with("?")) return "?>";
        if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' ||
                              rest[0] == '\r' || rest[0] == '=' || IsDigit(rest[0])))
            Replace(at, at + 1, "&lt;");
        return {};
    }

    std::size_t Utf8(std::size_t at) {
        const std::size_t length = Utf8Length(in_.substr(at));
        if (length == 0) {
            Replace(at, at + 1, kReplacement);
            return at + 1;
        }
        // U+FFFE and U+FFFF are not characters of XML.
        if (length == 3 && in_[at] == '\xEF' && in_[at + 1] == '\xBF' &&
            (in_[at + 2] == '\xBE' || in_[at + 2] == '\xBF'))
            Replace(at, at + 3, kReplacement);
        return at + length;
    }

    // At an "&": the position after the reference it starts (repaired when needed).
    std::size_t Reference(std::size_t at) {
        const std::size_t n = in_.size();
        std::size_t k = at + 1;
        if (k < n && in_[k] == '#') {
            ++k;
            const bool hex = k < n && (in_[k] == 'x' || in_[k] == 'X');
            if (hex) ++k;
            const std::size_t digits = k;
            std::uint32_t value = 0;
            bool tooLong = false;
            for (; k < n && (hex ? HexValue(in_[k]) >= 0 : IsDigit(in_[k])); ++k) {
                if (k - digits >= kMaxDigits) {
                    tooLong = true;
                    continue;
                }
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(HexValue(in_[k]));
            }
            if (k == digits) {
                Replace(at, at + 1, "&amp;");
                return at + 1;
            }
            const bool semicolon = k < n && in_[k] == ';';
            const std::size_t after = semicolon ? k + 1 : k;
            if (tooLong || !IsXmlChar(value))
                Replace(at, after, kReplacement);
            else if (value >= 0x80 && value <= 0x9F)
                // What browsers show for these: the windows-1252 characters.
                Replace(at, after, Cp1252ToUtf8(std::string(1, static_cast<char>(value))));
            else if (!semicolon)
                Replace(at, after, std::string(in_.substr(at, after - at)) + ";");
            return after;
        }
        while (k < n && k - at <= kMaxEntityName && (IsAlpha(in_[k]) || IsDigit(in_[k]))) ++k;
        if (k > at + 1 && IsAlpha(in_[at + 1]) && k < n && in_[k] == ';') {
            const std::string_view name = in_.substr(at + 1, k - at - 1);
            if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
                return k + 1;
            const std::string_view text = HtmlEntityText(name);
            if (!text.empty()) {
                Replace(at, k + 1, AsXmlText(text));
                return k + 1;
            }
        }
        Replace(at, at + 1, "&amp;");
        return at + 1;
    }

    std::string_view in_;
    std::size_t max_;
    std::string& out_;
    std::size_t copied_ = 0;
    std::size_t end_;
    bool changed_ = false;
    bool full_ = false;
};

// The longest prefix of at most `max` bytes that ends before a character's start.
std::string_view CutAt(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace

TFeedRepair::TFeedRepair(std::string_view utf8, std::size_t maxBytes) {
    TPass pass(utf8, maxBytes, owned_);
    repaired_ = pass.Run();
    text_ = CutAt(repaired_ ? std::string_view(owned_) : utf8.substr(0, pass.End()), maxBytes);
}

}  // namespace lumivale
