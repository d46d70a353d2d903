/*
 * Turns a saver's title into a registry key path and keeps the user's playlist there as numbered
 * values, with one naming function shared by reading and writing so that both agree. The editor's
 * loader filters the plain loader's result. Apart from the storage, a small rule decides which
 * playlist controls suit a package.
 */
#include "sound/PlayListStore.h"

#include "settings/SaverSettings.h"

namespace lumivale {
namespace {

std::string ItemName(std::size_t n) {
    return "item" + std::to_string(n);
}

}  // namespace

std::string PlayListKeyPath(std::string_view title) {
    return SettingsKeyPath(title) + "\\PlayList";
}

std::vector<std::string> LoadCustomPlayListNoWindow(const TSettingsStore& store,
                                                    std::string_view title) {
    std::vector<std::string> list;
    const std::optional<TRegistryKey> key = store.OpenKey(PlayListKeyPath(title));
    if (!key) return list;
    // The key file is bounded in size, so is the number of values it can hold.
    for (std::size_t n = 0;; ++n) {
        const std::string name = ItemName(n);
        // With item0, item1 and item3 present, the list ends after two entries. A missing key
        // gives an empty list too.
        if (!key->ValueExists(name)) break;
        list.push_back(key->ReadString(name).value_or(std::string()));
    }
    return list;
}

std::vector<std::string> LoadCustomPlayList(const TSettingsStore& store, std::string_view title) {
    std::vector<std::string> list;
    for (std::string& entry : LoadCustomPlayListNoWindow(store, title))
        if (!entry.empty()) list.push_back(std::move(entry));
    return list;
}

bool SaveCustomPlayList(const TSettingsStore& store, std::string_view title,
                        const std::vector<std::string>& list, std::string* error) {
    TRegistryKey key = store.OpenOrCreateKey(PlayListKeyPath(title));
    for (std::size_t i = 0; i < list.size(); ++i) key.WriteString(ItemName(i), list[i]);
    // Saving two entries over an old five deletes only item2; item3 and item4 stay in the key, but
    // reading stops before them. An empty list deletes item0.
    key.DeleteValue(ItemName(list.size()));
    return store.SaveKey(key, error);
}

TPlaylistControls PlaylistControlsFor(bool allowCustomPlaylist, std::int32_t melodyCount) {
    TPlaylistControls c;
    c.ShowPlaylistChoice = allowCustomPlaylist;
    if (melodyCount == 0) {
        c.ForceOwnPlaylist = true;
        c.BuiltInEnabled = false;
    }
    // A single built-in melody leaves nothing to shuffle or choose from, unless the user's own
    // list may replace it.
    if (melodyCount == 1 && !allowCustomPlaylist) c.ShowShuffleAndOne = false;
    return c;
}

}  // namespace lumivale
