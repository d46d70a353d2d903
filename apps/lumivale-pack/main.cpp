// lumivale-pack: builds screen savers from a manifest or from folders of pictures, adopts
// savers made elsewhere, and looks inside existing ones.
#include <cstdio>
#include <exception>

#include "Commands.h"
#include "PictureConversion.h"

int main(int argc, char** argv) {
    using namespace lumivale::pack;
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    try {
        if (command == "inspect") return Inspect(args);
        if (command == "extract") return Extract(args);
        if (command == "named") return Named(args);
        if (command == "build") return Build(args);
        if (command == "folder") return Folder(args);
        if (command == "adopt") return Adopt(args);
        if (command == "import-picture") return ImportPictureCommand(args);
        if (command == "render") return Render(args);
        if (command == "--help" || command == "-h" || command == "help") return Usage("");
        return Usage("unknown command \"" + command + "\"");
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitUnreadable;
    }
}
