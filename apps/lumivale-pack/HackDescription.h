#pragma once
// The small XML file with which a desktop screen-saver daemon lists a screen saver: its program
// name, its label, the command line that runs it on the root window, and a short description.
#include <string>

namespace lumivale::pack {

// program: the saver's file name; title and about: the package's Title and AboutText
// (Windows-1252). The description is the about text's first paragraph, at most 600 bytes.
std::string HackDescriptionXml(const std::string& program, const std::string& title,
                               const std::string& about);

}  // namespace lumivale::pack
