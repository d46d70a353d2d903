#pragma once
// The saver in an ordinary desktop window, for the people who make savers: "--window [WxH]
// [--settings]". The show runs as on one monitor of the window's size, input never ends it
// (Escape or closing the window does, F11 switches full screen), and no user setting is read
// or written unless --settings is given.
#include <optional>
#include <string>
#include <vector>

namespace lumivale {

struct TWindowRequest {
    int Width = 1280;
    int Height = 720;
    bool UseSettings = false;  // --settings: the user's settings as the full-screen saver has them
};

struct TWindowParse {
    std::optional<TWindowRequest> Request;  // set when the command line asks for a window
    std::string Problem;                    // set when it asks for one wrongly
};

// Reads "--window", an optional "WIDTHxHEIGHT" (each 64 to 7680) and "--settings", in any order
// after --window; a command line without --window first gives neither request nor problem.
TWindowParse ReadWindowRequest(const std::vector<std::string>& arguments);

}  // namespace lumivale
