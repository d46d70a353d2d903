#pragma once
// What the configuration panel, the about window and the exit banner ask of the program around
// them: opening addresses and files, the error box, and where texts are written to be read.
#include <filesystem>
#include <functional>
#include <string>

namespace lumivale {

// What the panel and the about window ask of the program around them.
struct TPanelServices {
    // Opens an address through the platform's rule (http, https and mailto only).
    std::function<bool(const std::string& utf8Url)> OpenAddress;
    // Opens a local file with its default handler.
    std::function<bool(const std::filesystem::path& file)> OpenFile;
    // Shows the error box (caption, text).
    std::function<void(const std::string& caption, const std::string& text)> ShowError;
    // Where the licence and read-me texts are written to be opened (the user's cache folder).
    std::filesystem::path TextFolder;
};

// The services of a desktop session: addresses and the error box as given, files opened with
// the desktop's default handler, texts under the user's cache folder ("lumivale" in it).
TPanelServices DesktopPanelServices(
    std::function<bool(const std::string& utf8Url)> openAddress,
    std::function<void(const std::string& caption, const std::string& text)> showError);

}  // namespace lumivale
