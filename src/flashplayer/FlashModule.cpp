// The entry point of lumivale-flash.so, which the saver opens when it shows a Flash item.
#include <dlfcn.h>

#include <QCoreApplication>
#include <exception>
#include <mutex>
#include <type_traits>

#include "flashplayer/FlashScheme.h"
#include "flashplayer/RufflePlayer.h"

namespace lumivale {
namespace {

// Ruffle's files are in the folder "ruffle" beside this shared object.
std::filesystem::path RuffleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&RuffleFolder), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path() / "ruffle";
}

}  // namespace
}  // namespace lumivale

extern "C" __attribute__((visibility("default"))) void lumivale_make_flash_player(
    lumivale::TFlashRequest&& request, std::unique_ptr<lumivale::TFlashPlayer>& player,
    std::string& error) {
    using namespace lumivale;
    // Without shared OpenGL contexts the web engine cannot start (it would take the process
    // down): the saver asks for them before its application is made, when its package holds
    // Flash items.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        error = "the saver was not started for Flash items";
        return;
    }
    // The scheme is known to the web engine before its first object is made.
    static std::once_flag registered;
    std::call_once(registered, RegisterFlashScheme);
    try {
        auto ruffle = std::make_unique<TRufflePlayer>(request.Parent, RuffleFolder());
        ruffle->Start(std::move(request));
        player = std::move(ruffle);
    } catch (const std::exception& e) {
        player.reset();
        error = e.what();
    }
}

static_assert(std::is_same_v<decltype(&lumivale_make_flash_player), lumivale::TMakeFlashPlayer>);
