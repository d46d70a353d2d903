// The --window command line: sizes, --settings, and what is refused.
#include <gtest/gtest.h>

#include "host/WindowMode.h"

namespace lumivale {
namespace {

// Feeds argument lists to ReadWindowRequest and compares each answer with its row in a table.
// Three outcomes are kept apart: an ordinary start gives neither a request nor a problem, a good
// command line gives a request with size and settings flag, and a bad one gives only a problem
// text.
TEST(WindowMode, TheCommandLineGivesSizeAndSettings) {
    // The rows pin the bounds of a side from both ends: 64 and 7680 are taken, 63 and 7681
    // refused.
    const struct {
        std::vector<std::string> Args;
        bool Window;
        int Width, Height;
        bool Settings;
        bool Refused;
    } cases[] = {
        {{}, false, 0, 0, false, false},
        {{"/s"}, false, 0, 0, false, false},
        {{"/s", "--window"}, false, 0, 0, false, false},  // only as the first argument
        {{"--window"}, true, 1280, 720, false, false},
        {{"--window", "800x600"}, true, 800, 600, false, false},
        {{"--window", "--settings", "640x360"}, true, 640, 360, true, false},
        {{"--window", "64x7680"}, true, 64, 7680, false, false},
        {{"--window", "63x600"}, false, 0, 0, false, true},
        {{"--window", "800x7681"}, false, 0, 0, false, true},
        {{"--window", "800"}, false, 0, 0, false, true},
        {{"--window", "800x600x1"}, false, 0, 0, false, true},
        {{"--window", "+800x600"}, false, 0, 0, false, true},
        {{"--window", "800x600", "640x480"}, false, 0, 0, false, true},
        {{"--window", "/s"}, false, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        const TWindowParse p = ReadWindowRequest(c.Args);
        // The last argument names the row in a failure message; back() must not be called on an
        // empty list.
        const std::string line = c.Args.empty() ? "(none)" : c.Args.back();
        EXPECT_EQ(p.Request.has_value(), c.Window) << line;
        EXPECT_EQ(!p.Problem.empty(), c.Refused) << line;
        // Without a request there is nothing to compare, so the zeros in those rows are never
        // read.
        if (!p.Request) continue;
        EXPECT_EQ(p.Request->Width, c.Width) << line;
        EXPECT_EQ(p.Request->Height, c.Height) << line;
        EXPECT_EQ(p.Request->UseSettings, c.Settings) << line;
    }
}

}  // namespace
}  // namespace lumivale
