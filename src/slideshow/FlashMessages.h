#pragma once
// The messages between the saver and its Flash player process, over a pipe each way. A message
// is one line: its verb, the size of the bytes that follow the line (0 for none), then its
// words, separated by single spaces; every word is percent-encoded, so that no word holds a
// space, a line break or a byte outside printable ASCII. No GUI types: both sides and the
// tests use it as it stands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

struct TFlashMessage {
    std::string Verb;
    std::vector<std::string> Words;
    std::vector<std::uint8_t> Payload;
};

// The most a message's line and its payload may hold: a movie is read whole into memory.
inline constexpr std::size_t kMaxFlashLine = 64 * 1024;
inline constexpr std::size_t kMaxFlashPayload = 512u * 1024 * 1024;

// The line of the message and its payload, as written to the pipe.
std::string EncodeFlashMessage(const TFlashMessage& message);

// Takes the bytes read from the pipe in pieces of any size and gives back whole messages.
class TFlashMessageReader {
  public:
    void Append(std::string_view bytes);
    // The next whole message, or nothing yet. Once the stream is broken (a line or payload
    // over its bound, a malformed line), Broken() says why and no message follows.
    std::optional<TFlashMessage> Next();
    const std::string& Broken() const { return broken_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0;                 // what of buffer_ is read already
    std::optional<TFlashMessage> pending_;  // its line read, waiting for its payload
    std::size_t payloadSize_ = 0;
    std::string broken_;
};

}  // namespace lumivale
