/*
 * Builds a JSON view of a package that has already been read. Records go through one template
 * driven by field tables, so a field added to a table appears in the output without a change here.
 * Stored text becomes UTF-8 on the way, as the JSON library by default refuses to print invalid
 * UTF-8, and effect lists come out as numbers. Keys keep the order in which they are inserted.
 */
#include "package/InspectJson.h"

#include "package/Cp1252.h"

namespace lumivale {
namespace {

nlohmann::ordered_json SelectionJson(const std::string& bytes) {
    auto array = nlohmann::ordered_json::array();
    // The unsigned loop variable keeps effect numbers above 127 positive: byte 0x8A gives 138.
    for (unsigned char b : bytes) array.push_back(int{b});
    return array;
}

template <class Record, class Fields>
nlohmann::ordered_json RecordJson(const Record& r, const Fields& fields) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& f : fields) {
        // f.type must match the member pointer held in f.member, because std::get throws
        // std::bad_variant_access on a mismatch.
        switch (f.type) {
            case FieldType::I32:
                o[f.name] = r.*std::get<std::int32_t Record::*>(f.member);
                break;
            case FieldType::U8:
                o[f.name] = int{r.*std::get<std::uint8_t Record::*>(f.member)};
                break;
            case FieldType::Colour:
                o[f.name] = r.*std::get<std::uint32_t Record::*>(f.member);
                break;
            case FieldType::Char5:
            case FieldType::Text:
                if constexpr (!kRecordHasText<Record>) break;
                o[f.name] = Cp1252ToUtf8(r.*std::get<std::string Record::*>(f.member));
                break;
            case FieldType::Selection:
                if constexpr (!kRecordHasText<Record>) break;
                o[f.name] = SelectionJson(r.*std::get<std::string Record::*>(f.member));
                break;
        }
    }
    return o;
}

template <class Record, class Fields>
nlohmann::ordered_json ArrayJson(const std::vector<Record>& records, const Fields& fields) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& r : records) array.push_back(RecordJson(r, fields));
    return array;
}

}  // namespace

nlohmann::ordered_json InspectJson(const TPackage& p) {
    nlohmann::ordered_json j;
    j["signature"] = true;
    j["package_start"] = p.Layout.PackageStart;
    j["file_size"] = p.Layout.FileSize;
    j["trailer"] = RecordJson(p.Trailer, kTrailerFields);
    auto strings = nlohmann::ordered_json::object();
    for (int i = 0; i < kSettingsStringCount; ++i) {
        const std::string name(kSettingsStringNames[i]);
        // This string holds effect numbers, not characters; as text, the number 128 would appear
        // as a euro sign.
        if (i == kEffectStringIndex)
            strings[name] = SelectionJson(p.Strings.S[i]);
        else
            strings[name] = Cp1252ToUtf8(p.Strings.S[i]);
    }
    j["strings"] = std::move(strings);
    j["items"] = ArrayJson(p.Items, kItemFields);
    j["masks"] = ArrayJson(p.Masks, kMaskFields);
    j["enter_sounds"] = ArrayJson(p.EnterSounds, kEnterSoundFields);
    j["melodies"] = ArrayJson(p.Melodies, kItemFields);
    auto named = nlohmann::ordered_json::array();
    // The inner pairs of name and value make the library build an object, not a list of lists.
    for (const auto& e : p.Named.Entries)
        named.push_back(
            {{"name", NamedEntryDisplayName(e)}, {"offset", e.EntryOffset}, {"size", e.EntrySize}});
    j["named_data"] = std::move(named);
    return j;
}

}  // namespace lumivale
