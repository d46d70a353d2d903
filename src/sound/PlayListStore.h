#pragma once
// "My Playlist": the user's own audio files, stored as the values "item0", "item1", ... (full
// paths, without gaps) of the saver's key + "\PlayList". Reading stops at the first missing
// number.
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsStore.h"

namespace lumivale {

std::string PlayListKeyPath(std::string_view title);

// Every entry up to the first missing number; an empty or non-text value stays as an empty
// entry, which plays nothing.
std::vector<std::string> LoadCustomPlayListNoWindow(const TSettingsStore& store,
                                                    std::string_view title);
// The same, without the empty entries: what the playlist editor lists.
std::vector<std::string> LoadCustomPlayList(const TSettingsStore& store, std::string_view title);
// Writes the list as "item0".."itemN-1" and deletes "itemN", which cuts off a longer list saved
// before. False (with the reason) when the key cannot be written.
bool SaveCustomPlayList(const TSettingsStore& store, std::string_view title,
                        const std::vector<std::string>& list, std::string* error = nullptr);

// Which playlist controls the configuration panel shows for a package.
struct TPlaylistControls {
    bool ShowPlaylistChoice = true;  // the two radio buttons and "Edit My Playlist..."
    bool BuiltInEnabled = true;      // "&Use built-in playlist"
    bool ForceOwnPlaylist = false;   // "Us&e my own playlist" checked
    bool ShowShuffleAndOne = true;   // shuffle and play-one-random boxes
};
TPlaylistControls PlaylistControlsFor(bool allowCustomPlaylist, std::int32_t melodyCount);

}  // namespace lumivale
