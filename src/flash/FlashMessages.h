#pragma once
// The messages between the saver and its Flash player process, over a pipe each way. A message
// is one line: its verb, the size of the bytes that follow the line (0 for none), then its
// words, separated by single spaces; every word is percent-encoded, so that no word holds a
// space, a line break or a byte outside printable ASCII. The verbs are the table below, which
// both programs are built from: a reader takes only the verbs of the side it listens to, with
// the words and the payload their row names. No GUI types: both sides and the tests use it as
// it stands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

enum class TFlashSide { Saver, Player };

enum class TFlashVerb { Parent, Backdrop, Play, FirstFrame, Stopped, Command, Key, Failed };

struct TFlashVerbRow {
    TFlashVerb Verb;
    std::string_view Name;  // as written on the line
    TFlashSide From;
    std::string_view Words;  // the names of its words, in their order, separated by spaces
    bool Payload;            // bytes follow its line
};

inline constexpr std::array<TFlashVerbRow, 8> kFlashVerbs = {{
    // The window to show the movie on (first, once).
    {TFlashVerb::Parent, "parent", TFlashSide::Saver, "window", false},
    // What lies under the panel of a transparent movie: its pixels (blue, green, red, alpha).
    {TFlashVerb::Backdrop, "backdrop", TFlashSide::Saver, "width height", true},
    // The movie (its bytes) on its panel; the flags are "1" or "0"; "input": the panel takes the
    // mouse; "stillms": the movie counts as stopped when its root enters no frame for so long
    // (0: it is not watched).
    {TFlashVerb::Play, "play", TFlashSide::Saver,
     "x y width height transparent exactfit mute input stillms", true},
    // Its first frame is on screen.
    {TFlashVerb::FirstFrame, "first-frame", TFlashSide::Player, "", false},
    // Its root timeline stopped.
    {TFlashVerb::Stopped, "stopped", TFlashSide::Player, "", false},
    // One of its script commands (fscommand).
    {TFlashVerb::Command, "command", TFlashSide::Player, "command args", false},
    // A key pressed ("1") or released ("0") over the panel (a Qt key code): the saver's.
    {TFlashVerb::Key, "key", TFlashSide::Player, "key down", false},
    // The movie cannot be played, and why.
    {TFlashVerb::Failed, "failed", TFlashSide::Player, "why", false},
}};

const TFlashVerbRow& FlashVerbRow(TFlashVerb verb);
// How many words a message of the verb holds.
std::size_t FlashWordCount(TFlashVerb verb);

struct TFlashMessage {
    TFlashVerb Verb = TFlashVerb::Failed;
    std::vector<std::string> Words;
    std::vector<std::uint8_t> Payload;
};

// The most a message's line and its payload may hold: a movie is read whole into memory.
inline constexpr std::size_t kMaxFlashLine = 64 * 1024;
inline constexpr std::size_t kMaxFlashPayload = 512u * 1024 * 1024;

// The line of the message and its payload, as written to the pipe. Throws std::logic_error
// when the message does not have the words, or has a payload, its verb's row does not name.
std::string EncodeFlashMessage(const TFlashMessage& message);

// Takes the bytes read from the pipe in pieces of any size and gives back whole messages of
// the side it listens to.
class TFlashMessageReader {
  public:
    explicit TFlashMessageReader(TFlashSide from) : from_(from) {}
    void Append(std::string_view bytes);
    // The next whole message, or nothing yet. Once the stream is broken (a line or payload
    // over its bound, a malformed line, a verb of the table's not sent by that side, or with
    // other words or payload than its row's), Broken() says why and no message follows.
    std::optional<TFlashMessage> Next();
    const std::string& Broken() const { return broken_; }

  private:
    TFlashSide from_;
    std::string buffer_;
    std::size_t start_ = 0;                 // what of buffer_ is read already
    std::optional<TFlashMessage> pending_;  // its line read, waiting for its payload
    std::size_t payloadSize_ = 0;
    std::string broken_;
};

}  // namespace lumivale
