#pragma once
// The files that make a built screen saver known to the desktop: the small XML file with which
// a desktop screen-saver daemon lists it (program name, label, the command line that runs it on
// the root window, a short description), and a desktop entry that opens its configuration.
#include <string>

namespace lumivale::pack {

// program: the saver's file name; title and about: the package's Title and AboutText
// (Windows-1252). The description is the about text's first paragraph, at most 600 bytes.
std::string HackDescriptionXml(const std::string& program, const std::string& title,
                               const std::string& about);

// saver: the saver's absolute path; title: the package's Title (Windows-1252).
std::string ConfigurationDesktopEntry(const std::string& saver, const std::string& title);

}  // namespace lumivale::pack
