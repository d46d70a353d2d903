#include "sound/MediaLibraries.h"

#include <dlfcn.h>

#include <stdexcept>

namespace lumivale {
namespace {

// The handle stays open for the life of the process: players may run until its end.
void* OpenLibrary(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        throw std::runtime_error(std::string(soname) +
                                 " cannot be opened: " + (error ? error : "unknown error"));
    }
    return handle;
}

template <class Function>
void Find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) throw std::runtime_error(std::string("the media library lacks ") + name);
}

TMpvLibrary OpenMpv() {
    void* handle = OpenLibrary("libmpv.so.2");
    TMpvLibrary library;
#define LUMIVALE_FIND(name) Find(handle, #name, library.name);
    LUMIVALE_MPV_FUNCTIONS(LUMIVALE_FIND)
#undef LUMIVALE_FIND
    return library;
}

TFluidLibrary OpenFluid() {
    void* handle = OpenLibrary("libfluidsynth.so.3");
    TFluidLibrary library;
#define LUMIVALE_FIND(name) Find(handle, #name, library.name);
    LUMIVALE_FLUID_FUNCTIONS(LUMIVALE_FIND)
#undef LUMIVALE_FIND
    // The synthesiser's own messages ("Failed to create PulseAudio connection") stay off the
    // saver's stderr: a failure reaches the saver as a null result, and the saver says it in
    // its own words.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        library.fluid_set_log_function(
            level, [](int, const char*, void*) {}, nullptr);
    return library;
}

}  // namespace

const TMpvLibrary& Mpv() {
    static const TMpvLibrary library = OpenMpv();  // a failure is retried at the next call
    return library;
}

const TFluidLibrary& Fluid() {
    static const TFluidLibrary library = OpenFluid();
    return library;
}

std::string OpenMediaLibraries() {
    std::string failed;
    for (const auto open : {+[] { Mpv(); }, +[] { Fluid(); }}) {
        try {
            open();
        } catch (const std::exception& e) {
            failed += (failed.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    return failed;
}

}  // namespace lumivale
