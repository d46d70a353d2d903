// The messages between the saver and its Flash player process: what one side writes, in
// pieces of any size, the other reads back whole; a broken stream stops, bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "slideshow/FlashMessages.h"

namespace lumivale {
namespace {

std::vector<TFlashMessage> ReadAll(const std::string& stream, std::size_t piece) {
    TFlashMessageReader reader;
    std::vector<TFlashMessage> messages;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        reader.Append(std::string_view(stream).substr(at, piece));
        while (auto message = reader.Next()) messages.push_back(std::move(*message));
    }
    EXPECT_EQ(reader.Broken(), "");
    return messages;
}

TEST(FlashMessages, WordsAndPayloadsComeBackWholeWhateverThePieces) {
    std::vector<std::uint8_t> movie = {'F', 'W', 'S', 0, '\n', 0xFF, ' ', '%'};
    const std::vector<TFlashMessage> sent = {
        {"parent", {"41943047"}, {}},
        {"play", {"10", "-20", "550", "400", "1", "0", "1"}, movie},
        {"command", {"Quit", "a b\nc%d\xC3\xA9"}, {}},
        {"command", {"", ""}, {}},
        {"first-frame", {}, {}},
    };
    std::string stream;
    for (const auto& message : sent) stream += EncodeFlashMessage(message);
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
        const std::vector<TFlashMessage> read = ReadAll(stream, piece);
        ASSERT_EQ(read.size(), sent.size()) << piece;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(read[i].Verb, sent[i].Verb) << piece;
            EXPECT_EQ(read[i].Words, sent[i].Words) << piece;
            EXPECT_EQ(read[i].Payload, sent[i].Payload) << piece;
        }
    }
    // A line holds no byte that could end or split it.
    const std::string line = EncodeFlashMessage(sent[2]);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 3);
}

TEST(FlashMessages, ABrokenStreamStopsWithoutHoldingMoreThanItsBound) {
    const std::vector<std::string> broken = {
        "play\n",                              // no payload size
        "play x\n",                            // not a number
        "play -1\n",                           // nor this
        "play 600000000 1 2\n",                // over the payload bound
        "play 0 a%2\n",                        // a cut escape
        "play 0 a%zz\n",                       // not hex
        " 0\n",                                // no verb
        std::string(kMaxFlashLine + 10, 'a'),  // a line that never ends
    };
    for (const std::string& stream : broken) {
        TFlashMessageReader reader;
        reader.Append(stream);
        reader.Append("ready 0\n");
        EXPECT_FALSE(reader.Next().has_value()) << stream.substr(0, 30);
        EXPECT_NE(reader.Broken(), "") << stream.substr(0, 30);
        EXPECT_FALSE(reader.Next().has_value());
    }
    // A payload not all there yet is waited for.
    TFlashMessageReader reader;
    reader.Append("play 4\nab");
    EXPECT_FALSE(reader.Next().has_value());
    reader.Append("cd");
    const auto message = reader.Next();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->Payload, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(reader.Broken(), "");
}

}  // namespace
}  // namespace lumivale
