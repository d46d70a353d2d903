/*
 * Keeps each key as a small text file: a header line, a line with the key's path, then one escaped
 * entry per line. OpenKey parses such a file into a TRegistryKey, callers change that object in
 * memory, and nothing reaches the disk until SaveKey writes the whole key back. Inside a key,
 * values_ holds the entries in order and index_ finds them by folded name; Slot and DeleteValue
 * keep the two in step.
 */
#include "settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>
#include <charconv>
#include <iostream>
#include <sstream>

#include "package/RegularFile.h"

namespace lumivale {
namespace {

constexpr std::string_view kHeader = "LumivaleSettings 1";
// Measured on the escaped name. With ".key" added, 204 bytes at most stay under the 255-byte limit
// common to file systems.
constexpr std::size_t kLongestPlainName = 200;

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// Inside the key file every byte outside the visible ASCII range, and '%' itself, is %XX, so
// that each entry is one line of words separated by single spaces.
std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || b == '%')
            AppendHex(out, b);
        else
            out += c;
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes EscapeBytes; nothing is returned when a '%' is not followed by two hex digits.
std::optional<std::string> UnescapeBytes(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the '%' is at 1 and 1 + 2 reaches the
        // size 3, so it is refused, while "a%41" gives "aA".
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Splits "type name value" at its first two spaces; the value may be empty.
bool SplitEntry(std::string_view line, std::string_view& type, std::string_view& name,
                std::string_view& value) {
    const auto first = line.find(' ');
    if (first == std::string_view::npos) return false;
    const auto second = line.find(' ', first + 1);
    // The second space is required even before an empty value, which is how an empty string is
    // told from a broken line.
    if (second == std::string_view::npos) return false;
    type = line.substr(0, first);
    name = line.substr(first + 1, second - first - 1);
    value = line.substr(second + 1);
    return !name.empty();
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports an overflow such as 2147483648 as an error, and the check of end refuses
    // trailing text as in "12x".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string TRegistryKey::Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

// The pointer leads into values_, so it holds only until an entry is added or deleted.
const TRegistryValue* TRegistryKey::Find(std::string_view name) const {
    const auto it = index_.find(Folded(name));
    return it == index_.end() ? nullptr : &values_[it->second].second;
}

TRegistryValue& TRegistryKey::Slot(std::string_view name) {
    // values_.size() is read before the append, so it is the position the new entry will take. A
    // name already present keeps its first spelling: writing "seconds" after "Seconds" changes the
    // value only.
    const auto [it, added] = index_.try_emplace(Folded(name), values_.size());
    if (added) values_.emplace_back(std::string(name), std::int32_t{0});
    return values_[it->second].second;
}

std::optional<std::int32_t> TRegistryKey::ReadInteger(std::string_view name) const {
    const TRegistryValue* v = Find(name);
    if (v == nullptr || !std::holds_alternative<std::int32_t>(*v)) return std::nullopt;
    return std::get<std::int32_t>(*v);
}

std::optional<bool> TRegistryKey::ReadBool(std::string_view name) const {
    // Goes through ReadInteger, so a value stored as a string is absent here, even "1".
    const auto v = ReadInteger(name);
    if (!v) return std::nullopt;
    return *v != 0;
}

std::optional<std::string> TRegistryKey::ReadString(std::string_view name) const {
    const TRegistryValue* v = Find(name);
    if (v == nullptr || !std::holds_alternative<std::string>(*v)) return std::nullopt;
    return std::get<std::string>(*v);
}

bool TRegistryKey::ValueExists(std::string_view name) const {
    return Find(name) != nullptr;
}

void TRegistryKey::WriteInteger(std::string_view name, std::int32_t value) {
    // Assigning to the variant also replaces its type, so an integer may take the place of a
    // string of the same name.
    Slot(name) = value;
}

void TRegistryKey::WriteString(std::string_view name, std::string_view bytes) {
    Slot(name) = std::string(bytes);
}

bool TRegistryKey::DeleteValue(std::string_view name) {
    const auto it = index_.find(Folded(name));
    if (it == index_.end()) return false;
    const std::size_t gone = it->second;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(gone));
    index_.erase(it);
    // Erasing moved every later entry down by one. After deleting position 1 of three, the entry
    // indexed as 2 is now at 1, and without this step lookups would reach the wrong value.
    for (auto& [_, i] : index_)
        if (i > gone) --i;
    return true;
}

// Lower-casing makes paths that differ only in ASCII case share one file: "Software\Lumivale"
// gives "software%5Clumivale.key".
std::string KeyFileName(std::string_view path) {
    std::string name;
    for (const char c : path) {
        const char l = LowerAscii(c);
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '-' || l == '_')
            name += l;
        else
            AppendHex(name, static_cast<unsigned char>(c));
    }
    if (name.size() > kLongestPlainName) {
        // The hash is taken over the lower-cased path, so that different spellings of a long path
        // still lead to the same file.
        std::string folded(path);
        for (char& c : folded) c = LowerAscii(c);
        const QByteArray hash =
            QCryptographicHash::hash(
                QByteArray(folded.data(), static_cast<qsizetype>(folded.size())),
                QCryptographicHash::Sha256)
                .toHex();
        // With a '%' at index 98 the cut steps from 100 to 99 to 98 and drops the split escape.
        // With '%' at 97 the escape ends at 99 and stays whole.
        std::size_t cut = 100;
        // Never end the readable part inside an escape.
        while (cut > 0 && (name[cut - 1] == '%' || (cut >= 2 && name[cut - 2] == '%'))) --cut;
        // A '~' in a path would have become %7E, so a shortened name cannot equal an unshortened
        // one.
        name = name.substr(0, cut) + "~" + hash.toStdString();
    }
    return name + ".key";
}

std::filesystem::path TSettingsStore::RootUnder(const std::filesystem::path& configFolder) {
    return configFolder / "lumivale" / "registry";
}

std::filesystem::path TSettingsStore::KeyFile(std::string_view path) const {
    return root_ / KeyFileName(path);
}

// Returns nothing when the file is missing or belongs to another path, and an empty key when it is
// there but unreadable.
std::optional<TRegistryKey> TSettingsStore::OpenKey(std::string_view path) const {
    const std::filesystem::path file = KeyFile(path);
    std::string text;
    try {
        text = ReadRegularFile(file, kMaxKeyFileBytes);
    } catch (const RegularFileError& e) {
        std::error_code ec;
        // Existence is looked at only after the read has failed, so a missing key stays quiet
        // while a file that is present is reported on stderr.
        if (!std::filesystem::exists(file, ec)) return std::nullopt;
        std::cerr << e.what() << "; the settings there are not read" << std::endl;
        return TRegistryKey{std::string(path)};
    }
    // The key takes the caller's spelling of the path, and a later SaveKey writes that spelling.
    TRegistryKey key{std::string(path)};
    std::string_view rest(text);
    // Hands out views into text, which must outlive them. A last line without a newline is still
    // returned.
    const auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        const auto end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) return key;
    // The key line guards against two paths sharing a hashed file name.
    if (!nextLine(line) || line.substr(0, 4) != "key ") return key;
    const auto stored = UnescapeBytes(line.substr(4));
    // A file recorded for another path counts as absent, so one key's values are not taken for
    // another's.
    if (!stored || !SameIgnoringCase(*stored, path)) return std::nullopt;
    // Entries go in through the normal writers, so when a name occurs twice the later line wins.
    // Lines with an unknown type or a bad escape are skipped and will be gone after the next save.
    while (nextLine(line)) {
        std::string_view type, name, value;
        if (!SplitEntry(line, type, name, value)) continue;
        const auto valueName = UnescapeBytes(name);
        if (!valueName) continue;
        if (type == "integer") {
            if (const auto v = ParseInteger(value)) key.WriteInteger(*valueName, *v);
        } else if (type == "string") {
            if (const auto v = UnescapeBytes(value)) key.WriteString(*valueName, *v);
        }
    }
    return key;
}

TRegistryKey TSettingsStore::OpenOrCreateKey(std::string_view path) const {
    if (auto key = OpenKey(path)) return *std::move(key);
    return TRegistryKey{std::string(path)};
}

bool TSettingsStore::SaveKey(const TRegistryKey& key, std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    // create_directories returns false when the folder already exists, so success is judged by ec
    // alone.
    if (ec) {
        if (error) *error = root_.string() + ": " + ec.message();
        return false;
    }
    std::ostringstream text;
    // OpenKey expects these two lines first and in this order. The entries that follow are exactly
    // those the key object holds, so a change saved by someone else since it was opened is
    // replaced.
    text << kHeader << '\n' << "key " << EscapeBytes(key.Path()) << '\n';
    for (const auto& [name, value] : key.Values()) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            text << "integer " << EscapeBytes(name) << ' ' << *i << '\n';
        else
            text << "string " << EscapeBytes(name) << ' '
                 << EscapeBytes(std::get<std::string>(value)) << '\n';
    }
    const std::string bytes = text.str();
    // QSaveFile writes to a temporary file and replaces the real one only in commit. The chain
    // stops at a failed open or a short write, so commit is not reached and the previous file
    // stays intact.
    QSaveFile file(QString::fromStdString(KeyFile(key.Path()).string()));
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                        static_cast<qint64>(bytes.size()) &&
                    file.commit();
    if (!ok && error)
        *error = KeyFile(key.Path()).string() + ": " + file.errorString().toStdString();
    return ok;
}

bool TSettingsStore::DeleteKey(std::string_view path) const {
    std::error_code ec;
    // False both when there was no file and when removing it failed; ec keeps the call from
    // throwing.
    return std::filesystem::remove(KeyFile(path), ec);
}

}  // namespace lumivale
