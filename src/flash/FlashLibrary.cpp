#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "flash/FlashPlayer.h"
#include "package/ByteSource.h"
#include "package/PackageReader.h"

#ifndef LUMIVALE_FLASH_INSTALL_DIR
#error "the build names the installed Flash player's folder"
#endif

namespace lumivale {

std::filesystem::path FlashPlayerFolder() {
    if (const char* folder = std::getenv("LUMIVALE_FLASH_DIR"); folder && *folder) return folder;
    // The prefix the build was made for, then the usual ones (a package installs under /usr,
    // `cmake --install` may have been given another prefix than the build's).
    std::vector<std::filesystem::path> folders = {
        LUMIVALE_FLASH_INSTALL_DIR, "/usr/lib/lumivale/flash", "/usr/local/lib/lumivale/flash"};
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::filesystem::path(home) / ".local/lib/lumivale/flash");
    for (const auto& folder : folders) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(folder / kFlashModuleFile, ignored)) return folder;
    }
    return folders.front();
}

bool PackageHasFlashItems(const std::filesystem::path& packageFile) {
    try {
        const TPackage package = ReadPackage(FileByteSource(packageFile));
        return std::any_of(package.Items.begin(), package.Items.end(), [](const TImgData& item) {
            return KindOfItem(item.Ext) == ItemKind::Flash;
        });
    } catch (const std::exception&) {
        return false;  // the saver reports an unreadable package itself
    }
}

TMakeFlashPlayer FlashPlayerFactory(std::string& why) {
    static std::once_flag once;
    static TMakeFlashPlayer factory = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::filesystem::path module = FlashPlayerFolder() / kFlashModuleFile;
        // The handle stays open for the life of the process: its players and the web engine
        // it started do.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            failure = error ? error : module.string() + " cannot be opened";
            return;
        }
        factory = reinterpret_cast<TMakeFlashPlayer>(dlsym(handle, kMakeFlashPlayerSymbol));
        if (!factory) failure = module.string() + " is not the Flash player";
    });
    why = failure;
    return factory;
}

}  // namespace lumivale
