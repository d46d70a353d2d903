#pragma once
// One table per record type gives each named field its offset and type. The same table decodes
// the bytes, encodes them, prints them as JSON and reads them from a manifest, so a field's
// place is written down exactly once.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "package/LittleEndian.h"

namespace lumivale {

enum class FieldType {
    I32,        // little-endian signed 32-bit
    U8,         // one byte, booleans are not normalised
    Colour,     // 32-bit Windows colour 0x00BBGGRR, kept unsigned
    Char5,      // five bytes of text, zero-padded; ".jpeg" fills all five
    Text,       // length byte, then room for `capacity` bytes of Windows-1252 text
    Selection,  // like Text, but effect numbers: raw bytes, never converted
};

// False for records without text fields, so no text code is made for them (the compiler would
// otherwise see string access on a record that has no string).
template <class Record>
inline constexpr bool kRecordHasText = true;

template <class Record>
struct FieldDesc {
    const char* name;
    int offset;
    FieldType type;
    int capacity;  // room for text bytes (Text, Selection); 5 for Char5; unused otherwise
    std::variant<std::int32_t Record::*, std::uint8_t Record::*, std::uint32_t Record::*,
                 std::string Record::*>
        member;
};

template <class Record>
constexpr FieldDesc<Record> I32Field(const char* name, int offset, std::int32_t Record::*m) {
    return {name, offset, FieldType::I32, 0, m};
}
template <class Record>
constexpr FieldDesc<Record> U8Field(const char* name, int offset, std::uint8_t Record::*m) {
    return {name, offset, FieldType::U8, 0, m};
}
template <class Record>
constexpr FieldDesc<Record> ColourField(const char* name, int offset, std::uint32_t Record::*m) {
    return {name, offset, FieldType::Colour, 0, m};
}
template <class Record>
constexpr FieldDesc<Record> Char5Field(const char* name, int offset, std::string Record::*m) {
    return {name, offset, FieldType::Char5, 5, m};
}
template <class Record>
constexpr FieldDesc<Record> TextField(const char* name, int offset, int capacity,
                                      std::string Record::*m) {
    return {name, offset, FieldType::Text, capacity, m};
}
template <class Record>
constexpr FieldDesc<Record> SelectionField(const char* name, int offset, int capacity,
                                           std::string Record::*m) {
    return {name, offset, FieldType::Selection, capacity, m};
}

// Reads one field from a record's bytes. A text's length byte larger than its room is cut to
// the room; a char[5] ends at its first zero byte.
template <class Record>
void DecodeField(const FieldDesc<Record>& f, const std::uint8_t* bytes, Record& r) {
    const std::uint8_t* p = bytes + f.offset;
    switch (f.type) {
        case FieldType::I32:
            r.*std::get<std::int32_t Record::*>(f.member) = GetI32(p);
            break;
        case FieldType::U8:
            r.*std::get<std::uint8_t Record::*>(f.member) = *p;
            break;
        case FieldType::Colour:
            r.*std::get<std::uint32_t Record::*>(f.member) = GetU32(p);
            break;
        case FieldType::Char5: {
            if constexpr (!kRecordHasText<Record>) break;
            int n = 0;
            while (n < 5 && p[n] != 0) ++n;
            (r.*std::get<std::string Record::*>(f.member))
                .assign(reinterpret_cast<const char*>(p), n);
            break;
        }
        case FieldType::Text:
        case FieldType::Selection: {
            if constexpr (!kRecordHasText<Record>) break;
            const int n = p[0] < f.capacity ? p[0] : f.capacity;
            (r.*std::get<std::string Record::*>(f.member))
                .assign(reinterpret_cast<const char*>(p + 1), n);
            break;
        }
    }
}

// Writes one field into zero-filled record bytes; throws std::length_error when a text does
// not fit its room.
template <class Record>
void EncodeField(const FieldDesc<Record>& f, const Record& r, std::uint8_t* bytes) {
    std::uint8_t* p = bytes + f.offset;
    switch (f.type) {
        case FieldType::I32:
            PutI32(p, r.*std::get<std::int32_t Record::*>(f.member));
            break;
        case FieldType::U8:
            *p = r.*std::get<std::uint8_t Record::*>(f.member);
            break;
        case FieldType::Colour:
            PutU32(p, r.*std::get<std::uint32_t Record::*>(f.member));
            break;
        case FieldType::Char5:
        case FieldType::Text:
        case FieldType::Selection: {
            if constexpr (!kRecordHasText<Record>) break;
            const std::string& s = r.*std::get<std::string Record::*>(f.member);
            if (s.size() > static_cast<std::size_t>(f.capacity))
                throw std::length_error(std::string(f.name) + " holds " + std::to_string(s.size()) +
                                        " bytes; it has room for " + std::to_string(f.capacity));
            if (f.type == FieldType::Char5) {
                for (std::size_t i = 0; i < s.size(); ++i) p[i] = static_cast<std::uint8_t>(s[i]);
            } else {
                p[0] = static_cast<std::uint8_t>(s.size());
                for (std::size_t i = 0; i < s.size(); ++i)
                    p[1 + i] = static_cast<std::uint8_t>(s[i]);
            }
            break;
        }
    }
}

}  // namespace lumivale
