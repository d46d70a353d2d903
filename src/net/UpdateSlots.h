#pragma once
// Writing the list of media updates ("\Updates": "url0", "active0", ... ) as the media update
// adds and retires items.
#include <cstddef>
#include <string>
#include <string_view>

#include "net/UpdateCommands.h"
#include "net/UpdateList.h"
#include "settings/SettingsStore.h"

namespace lumivale {

// The slot a downloaded address takes: the first n whose "url" + n or "active" + n is missing,
// or whose "url" + n equals the address exactly.
std::size_t UpdateSlotFor(const TRegistryKey& key, std::string_view url);

// Writes "active" + n := false at the first n whose "url" + n equals the address ignoring ASCII
// case; false when the list has no such entry.
bool RetireUpdate(TRegistryKey& key, std::string_view url);

// The list entry of a downloaded file (active).
TUpdateEntry EntryFromCommand(const TUpdateCommand& command, std::string fileName,
                              std::string fullFileName);

// Writes every value of slot n.
void WriteUpdateSlot(TRegistryKey& key, std::size_t n, const TUpdateEntry& entry);

}  // namespace lumivale
