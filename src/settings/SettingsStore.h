#pragma once
// The per-user store of the saver's settings: keys named by a backslash path
// ("Software\Lumivale\" + title) holding named values of two types, 32-bit integers and byte
// strings (booleans are integers). Each key is one file under the store's folder, named by an
// escaped form of its path and rewritten whole and atomically when the key is saved. Key paths
// and value names compare without regard to ASCII case.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace lumivale {

using TRegistryValue = std::variant<std::int32_t, std::string>;

class TRegistryKey {
  public:
    explicit TRegistryKey(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Absent when the value does not exist or has another type.
    std::optional<std::int32_t> ReadInteger(std::string_view name) const;
    std::optional<bool> ReadBool(std::string_view name) const;  // any non-zero integer is true
    std::optional<std::string> ReadString(std::string_view name) const;
    bool ValueExists(std::string_view name) const;

    void WriteInteger(std::string_view name, std::int32_t value);
    void WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteString(std::string_view name, std::string_view bytes);
    bool DeleteValue(std::string_view name);

    const std::vector<std::pair<std::string, TRegistryValue>>& Values() const { return values_; }

  private:
    static std::string Folded(std::string_view name);  // ASCII lower case
    const TRegistryValue* Find(std::string_view name) const;
    // The value of that name, added (as integer 0) when missing.
    TRegistryValue& Slot(std::string_view name);

    std::string path_;
    std::vector<std::pair<std::string, TRegistryValue>> values_;  // in first-written order
    std::unordered_map<std::string, std::size_t> index_;          // folded name -> values_ index
};

class TSettingsStore {
  public:
    // The largest key file read (room for a playlist of some 40,000 songs); a larger one, or
    // one that is not a regular file, reads as an empty key with a message on stderr.
    static constexpr std::size_t kMaxKeyFileBytes = 4u << 20;

    // root: the folder holding the key files (created when the first key is saved).
    explicit TSettingsStore(std::filesystem::path root) : root_(std::move(root)) {}

    // The user's store: "lumivale/registry" under the given configuration folder.
    static std::filesystem::path RootUnder(const std::filesystem::path& configFolder);

    // The key as stored, or nothing when it does not exist (opening never creates a key).
    // A file that cannot be read as a key reads as an empty key; lines it cannot read are
    // left out.
    std::optional<TRegistryKey> OpenKey(std::string_view path) const;
    // The key as stored, or a new empty one.
    TRegistryKey OpenOrCreateKey(std::string_view path) const;
    // Writes the whole key atomically; false (with the reason in error) when it cannot.
    bool SaveKey(const TRegistryKey& key, std::string* error = nullptr) const;
    bool DeleteKey(std::string_view path) const;

    // The file that holds a key: its path escaped into one safe file name.
    std::filesystem::path KeyFile(std::string_view path) const;
    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// The file name of a key path: bytes other than ASCII letters, digits, '-' and '_' become %XX
// (letters lower-cased, as keys ignore case); very long paths end in a hash instead.
std::string KeyFileName(std::string_view path);

}  // namespace lumivale
