/*
 * Holds the messages that the subcommands share. Errors met while working go through PrintError
 * and leave the choice of exit status to the caller, while mistakes on the command line go through
 * Usage, whose return value the caller can hand straight back as its status. Neither function ends
 * the process.
 */
#include <cstdio>

#include "Commands.h"

namespace lumivale::pack {

// The prefix and the message are joined first and then cleaned as a whole, so a message with line
// breaks from an exception still makes a single line for scripts that read stderr.
void PrintError(const std::string& message) {
    std::string line = "lumivale-pack: " + message;
    // Carriage returns are replaced as well, since on a terminal they would let the rest of the
    // message overwrite its beginning.
    for (auto& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
}

// An empty problem means that help was asked for: the text goes to stdout and the result is 0.
// Otherwise the problem comes first, the text follows on stderr and the result is 2, which keeps
// stdout free for real output.
int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "lumivale-pack: %s\n", problem.c_str());
    std::FILE* to = problem.empty() ? stdout : stderr;
    // The text is itself the format string, so a percent sign added to it must be doubled. The
    // effect range, size limits and defaults in it repeat values held in the code, so the two have
    // to be changed together.
    std::fprintf(to,
                 "usage:\n"
                 "  lumivale-pack inspect FILE\n"
                 "  lumivale-pack extract FILE (--item|--mask|--sound|--melody) I -o OUT\n"
                 "  lumivale-pack named FILE NAME -o OUT\n"
                 "  lumivale-pack build MANIFEST.json -o OUT [--runtime PATH] [--hack-xml]\n"
                 "                     [--desktop-entry] [--max-size PIXELS]\n"
                 "  lumivale-pack folder DIR... -o OUT [--title T] [--seconds N]\n"
                 "                     [--effects LIST|all] [--music FILE...] [--clock]\n"
                 "                     [--calendar] [--snow] [--max-size PIXELS] [--by-date]\n"
                 "                     [--runtime PATH]\n"
                 "  lumivale-pack adopt OLD -o NEW [--runtime PATH]\n"
                 "  lumivale-pack render SAVER -o OUT.mp4|OUT.webm|DIR/ [--size WxH] [--fps N]\n"
                 "                     [--seconds S | --slides N] [--monitors N] [--seed S]\n"
                 "                     [--at \"YYYY-MM-DD HH:MM\"] [--preset X264PRESET]\n"
                 "  lumivale-pack --help\n"
                 "\n"
                 "inspect prints the package of a screen saver as JSON; extract and named write\n"
                 "one payload to OUT; build makes a screen saver from a manifest, and with\n"
                 "--hack-xml also OUT.xml, the description a desktop screen-saver daemon reads,\n"
                 "and with --desktop-entry OUT.desktop, which opens the saver's configuration.\n"
                 "OUT may be a device or a FIFO; a symlink is written through.\n"
                 "folder makes a screen saver of every picture and clip in the folders and\n"
                 "below them, sorted by name (or by the date taken), fitted to the screen,\n"
                 "6 s each with smooth effects (LIST: effect numbers 1-138 with commas).\n"
                 "build and folder store HEIC, AVIF, WebP, TIFF and other pictures as JPEG\n"
                 "(PNG with transparency), upright, in sRGB, the long side at most PIXELS\n"
                 "(default 3840); JPEG, PNG, BMP and GIF that need none of it stay as they are.\n"
                 "adopt puts the package of a screen saver made for another system, unchanged,\n"
                 "behind this system's runtime, and names what of it is passed over.\n"
                 "render draws the saver's show on a virtual clock as fast as it can into a video\n"
                 "(H.264 in .mp4, VP9 in .webm) or PNG frames in DIR/, by default 60 s at\n"
                 "1920x1080 and 30 fps, the wall clock starting at --at (default now).\n"
                 "Exit status: 0 done, 1 not found or build failed, 2 bad command line,\n"
                 "3 no package in the file, 4 the package or the output cannot be used.\n");
    return problem.empty() ? kExitOk : kExitUsage;
}

}  // namespace lumivale::pack
