// The messages between the saver and its Flash player process: what one side writes, in
// pieces of any size, the other reads back whole; a broken stream stops, bounded; only the
// verbs of the table, from their side, with their words, pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "flash/FlashMessages.h"

namespace lumivale {
namespace {

std::vector<TFlashMessage> ReadAll(const std::string& stream, std::size_t piece, TFlashSide from) {
    TFlashMessageReader reader(from);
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
    const std::vector<TFlashMessage> toPlayer = {
        {TFlashVerb::Parent, {"41943047"}, {}},
        {TFlashVerb::Backdrop, {"2", "1"}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {TFlashVerb::Play, {"10", "-20", "550", "400", "1", "0", "1", "0", "1000"}, movie},
    };
    const std::vector<TFlashMessage> toSaver = {
        {TFlashVerb::Command, {"Quit", "a b\nc%d\xC3\xA9"}, {}},
        {TFlashVerb::Command, {"", ""}, {}},
        {TFlashVerb::FirstFrame, {}, {}},
        {TFlashVerb::Stopped, {}, {}},
        {TFlashVerb::Key, {"65", "1"}, {}},
        {TFlashVerb::Failed, {"why"}, {}},
    };
    for (const auto& [sent, from] :
         {std::pair{toPlayer, TFlashSide::Saver}, std::pair{toSaver, TFlashSide::Player}}) {
        std::string stream;
        for (const auto& message : sent) stream += EncodeFlashMessage(message);
        for (const std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
            const std::vector<TFlashMessage> read = ReadAll(stream, piece, from);
            ASSERT_EQ(read.size(), sent.size()) << piece;
            for (std::size_t i = 0; i < sent.size(); ++i) {
                EXPECT_EQ(read[i].Verb, sent[i].Verb) << piece;
                EXPECT_EQ(read[i].Words, sent[i].Words) << piece;
                EXPECT_EQ(read[i].Payload, sent[i].Payload) << piece;
            }
        }
    }
    // A line holds no byte that could end or split it.
    const std::string line = EncodeFlashMessage(toSaver[0]);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 3);
}

TEST(FlashMessages, ABrokenStreamStopsWithoutHoldingMoreThanItsBound) {
    const std::vector<std::string> broken = {
        "failed\n",                            // no payload size
        "failed x a\n",                        // not a number
        "failed -1 a\n",                       // nor this
        "failed 600000000 a\n",                // over the payload bound
        "failed 0 a%2\n",                      // a cut escape
        "failed 0 a%zz\n",                     // not hex
        " 0\n",                                // no verb
        "ready 0\n",                           // no verb of the table
        "play 0 1 2 3 4 5 6 7 8 9\n",          // the other side's
        "failed 0\n",                          // too few words
        "failed 0 a b\n",                      // too many
        "failed 3 a\nabc",                     // a payload where none goes
        std::string(kMaxFlashLine + 10, 'a'),  // a line that never ends
    };
    for (const std::string& stream : broken) {
        TFlashMessageReader reader(TFlashSide::Player);
        reader.Append(stream);
        reader.Append("first-frame 0\n");
        EXPECT_FALSE(reader.Next().has_value()) << stream.substr(0, 30);
        EXPECT_NE(reader.Broken(), "") << stream.substr(0, 30);
        EXPECT_FALSE(reader.Next().has_value());
    }
    // A payload not all there yet is waited for.
    TFlashMessageReader reader(TFlashSide::Saver);
    reader.Append("backdrop 4 1 1\nab");
    EXPECT_FALSE(reader.Next().has_value());
    reader.Append("cd");
    const auto message = reader.Next();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->Payload, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(reader.Broken(), "");
}

TEST(FlashMessages, AMessageUnlikeItsVerbsRowIsNeverWritten) {
    EXPECT_THROW(EncodeFlashMessage({TFlashVerb::Failed, {}, {}}), std::logic_error);
    EXPECT_THROW(EncodeFlashMessage({TFlashVerb::Parent, {"1", "2"}, {}}), std::logic_error);
    EXPECT_THROW(EncodeFlashMessage({TFlashVerb::FirstFrame, {}, {1}}), std::logic_error);
    EXPECT_NO_THROW(
        EncodeFlashMessage({TFlashVerb::Play, {"0", "0", "1", "1", "0", "0", "0", "1", "0"}, {}}));
}

}  // namespace
}  // namespace lumivale
