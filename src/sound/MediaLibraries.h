#pragma once
// The media player library (libmpv) and the MIDI synthesiser (FluidSynth) are opened when the
// saver first needs them instead of being linked: with the codec libraries they bring, they are
// some two hundred shared objects, and loading them before main() held up every start of the
// saver, its preview and its configuration panel by a fifth of a second. The saver opens them
// on a worker while its windows are made (OpenMediaLibraries); a player that comes first waits
// for them. They are the system's own, found by the dynamic loader's usual search.
#include <fluidsynth.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace lumivale {

#define LUMIVALE_MPV_FUNCTIONS(X)                                                              \
    X(mpv_command)                                                                             \
    X(mpv_create)                                                                              \
    X(mpv_get_property)                                                                        \
    X(mpv_initialize) X(mpv_render_context_create) X(mpv_render_context_free)                  \
        X(mpv_render_context_render) X(mpv_render_context_set_update_callback)                 \
            X(mpv_render_context_update) X(mpv_set_option_string) X(mpv_set_property)          \
                X(mpv_set_property_string) X(mpv_set_wakeup_callback) X(mpv_terminate_destroy) \
                    X(mpv_wait_event)

#define LUMIVALE_FLUID_FUNCTIONS(X)                                                           \
    X(delete_fluid_audio_driver)                                                              \
    X(delete_fluid_player)                                                                    \
    X(delete_fluid_settings)                                                                  \
    X(delete_fluid_synth) X(fluid_free) X(fluid_is_midifile) X(fluid_player_add)              \
        X(fluid_player_get_status) X(fluid_set_log_function) X(fluid_player_play)             \
            X(fluid_player_stop) X(fluid_settings_dupstr) X(fluid_settings_setnum)            \
                X(fluid_settings_setstr) X(fluid_synth_set_gain) X(fluid_synth_sfload)        \
                    X(fluid_synth_system_reset) X(new_fluid_audio_driver) X(new_fluid_player) \
                        X(new_fluid_settings) X(new_fluid_synth)

#define LUMIVALE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
struct TMpvLibrary {
    LUMIVALE_MPV_FUNCTIONS(LUMIVALE_LIBRARY_FUNCTION)
};
struct TFluidLibrary {
    LUMIVALE_FLUID_FUNCTIONS(LUMIVALE_LIBRARY_FUNCTION)
};
#undef LUMIVALE_LIBRARY_FUNCTION

// The functions of each library, opened on first use (once per process; a caller that comes
// while another thread opens it waits). Throws std::runtime_error when the library or one of
// its functions cannot be found.
const TMpvLibrary& Mpv();
const TFluidLibrary& Fluid();

// Opens both; an empty string, or what could not be opened.
std::string OpenMediaLibraries();

}  // namespace lumivale
