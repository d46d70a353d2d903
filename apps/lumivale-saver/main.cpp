// lumivale-saver: the screen-saver runtime. A screen saver is a copy of this program with a
// package appended; at start it reads the package from its own file.
#include <cstdio>
#include <exception>

#include "package/ByteSource.h"
#include "package/Cp1252.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

int main() {
    using namespace lumivale;
    try {
        const FileByteSource self(OwnExecutablePath());
        const TPackage package = ReadPackage(self);
        std::printf("%s: %zu items, %zu melodies, %zu named data\n",
                    Cp1252ToUtf8(package.Strings.Title()).c_str(), package.Items.size(),
                    package.Melodies.size(), package.Named.Entries.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n(%s)\n", std::string(kReadDataErrorText).c_str(), e.what());
        return 1;
    }
}
