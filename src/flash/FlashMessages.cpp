/*
 * Turns messages into bytes and back: a line with the verb, the payload size and the escaped
 * words, then the raw payload. The row of the verb in kFlashVerbs decides how many words a message
 * has, whether it may carry a payload and which side may send it. Bytes reach the reader through
 * Append in pieces of whatever size, and Next is called until it returns nothing. The first
 * malformed message sets broken_, after which the reader takes and returns nothing more.
 */
#include "flash/FlashMessages.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace lumivale {
namespace {

// Space, newline and the percent sign are left out because the line format uses them itself.
bool Plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '/' || c == ':' || c == ',';
}

// "a b" becomes "a%20b". A lone "%" can stand for the empty word because a real percent sign is
// written "%25".
std::string Escape(std::string_view word) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (word.empty()) return "%";  // an empty word still takes its place
    for (const unsigned char c : word) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes Escape; a byte that should have been escaped, or a broken escape, gives nullopt.
std::optional<std::string> Unescape(std::string_view word) {
    if (word == "%") return std::string();
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            if (!Plain(static_cast<unsigned char>(word[i]))) return std::nullopt;
            out += word[i];
            continue;
        }
        // Two digits must follow: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, the letter
        // A.
        if (i + 2 >= word.size()) return std::nullopt;
        const int high = HexDigit(word[i + 1]), low = HexDigit(word[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Keeps empty pieces, so a doubled space changes the word count and an empty line still gives one
// word. The views point into the caller's line.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t from = 0;
    while (from <= line.size()) {
        const std::size_t space = line.find(' ', from);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        words.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    return words;
}

const TFlashVerbRow* RowNamed(std::string_view name) {
    for (const TFlashVerbRow& row : kFlashVerbs)
        if (row.Name == name) return &row;
    return nullptr;
}

}  // namespace

const TFlashVerbRow& FlashVerbRow(TFlashVerb verb) {
    const auto row = std::find_if(kFlashVerbs.begin(), kFlashVerbs.end(),
                                  [verb](const TFlashVerbRow& r) { return r.Verb == verb; });
    if (row == kFlashVerbs.end()) throw std::logic_error("a Flash verb without its row");
    return *row;
}

std::size_t FlashWordCount(TFlashVerb verb) {
    const std::string_view words = FlashVerbRow(verb).Words;
    // Names are parted by single spaces, so two spaces mean three words.
    return words.empty() ? 0 : std::size_t(std::count(words.begin(), words.end(), ' ')) + 1;
}

std::string EncodeFlashMessage(const TFlashMessage& message) {
    const TFlashVerbRow& row = FlashVerbRow(message.Verb);
    // A message that does not match its row is a mistake in the calling program, hence logic_error
    // before any bytes are made.
    if (message.Words.size() != FlashWordCount(message.Verb) ||
        (!row.Payload && !message.Payload.empty()))
        throw std::logic_error("a \"" + std::string(row.Name) + "\" message unlike its row");
    std::string out = std::string(row.Name) + ' ' + std::to_string(message.Payload.size());
    for (const std::string& word : message.Words) out += ' ' + Escape(word);
    out += '\n';
    out.append(message.Payload.begin(), message.Payload.end());
    return out;
}

void TFlashMessageReader::Append(std::string_view bytes) {
    if (!broken_.empty()) return;
    // What was read already goes before the buffer grows again.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        // Waiting until at least half the buffer has been read means no more bytes are moved than
        // dropped: with 100 of 150 read, 50 move.
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

// Works in two stages, the line first and then its payload, and returns at most one message a
// call.
std::optional<TFlashMessage> TFlashMessageReader::Next() {
    if (!broken_.empty()) return std::nullopt;
    // The reason arrives as a string of its own, so clearing the buffer that the words point into
    // does not harm it.
    const auto fail = [this](std::string why) {
        broken_ = std::move(why);
        buffer_.clear();
        start_ = 0;
        pending_.reset();
        return std::nullopt;
    };
    if (!pending_) {
        const std::size_t end = buffer_.find('\n', start_);
        if (end == std::string::npos) {
            // Without this bound a line that never ends would let the buffer grow for ever.
            if (buffer_.size() - start_ > kMaxFlashLine) return fail("a message line too long");
            return std::nullopt;
        }
        if (end - start_ > kMaxFlashLine) return fail("a message line too long");
        const std::vector<std::string_view> words =
            Split(std::string_view(buffer_).substr(start_, end - start_));
        start_ = end + 1;
        if (words.size() < 2) return fail("a message without its payload size");
        TFlashMessage message;
        // A known verb that belongs to the other side is refused like an unknown one.
        const TFlashVerbRow* row = RowNamed(words[0]);
        if (!row || row->From != from_)
            return fail("an unknown message \"" + std::string(words[0].substr(0, 40)) + "\"");
        message.Verb = row->Verb;
        if (words.size() - 2 != FlashWordCount(row->Verb))
            return fail("a \"" + std::string(row->Name) + "\" message with other words");
        std::size_t size = 0;
        const std::string_view sizeWord = words[1];
        const auto [rest, error] =
            std::from_chars(sizeWord.data(), sizeWord.data() + sizeWord.size(), size);
        // from_chars stops at the first character that is not a digit, so "12x" is caught by rest,
        // and a number too large for size_t by error.
        if (error != std::errc() || rest != sizeWord.data() + sizeWord.size() || sizeWord.empty())
            return fail("a message with a bad payload size");
        // Checked before waiting for the payload, so an oversized one is not collected first.
        if (size > kMaxFlashPayload) return fail("a message payload over its bound");
        if (size > 0 && !row->Payload)
            return fail("a \"" + std::string(row->Name) + "\" message with a payload");
        for (std::size_t i = 2; i < words.size(); ++i) {
            std::optional<std::string> word = Unescape(words[i]);
            if (!word) return fail("a message with a malformed word");
            message.Words.push_back(std::move(*word));
        }
        // The parsed line is kept, so calls made while the payload is still arriving do not parse
        // it again.
        pending_ = std::move(message);
        payloadSize_ = size;
    }
    // With 60 of 100 payload bytes here, pending_ stays set and a later call resumes at this
    // point.
    if (buffer_.size() - start_ < payloadSize_) return std::nullopt;
    TFlashMessage message = std::move(*pending_);
    pending_.reset();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.data() + start_);
    message.Payload.assign(bytes, bytes + payloadSize_);
    start_ += payloadSize_;
    payloadSize_ = 0;
    // The payload has been copied out by now, so a fully read buffer can be emptied without moving
    // bytes.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return message;
}

}  // namespace lumivale
