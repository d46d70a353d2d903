/*
 * Maintains the numbered slots of the stored update list: finds the slot for an address, fills it
 * from a command and its downloaded file, or marks it retired. A slot counts as present only when
 * both its "url" and its "active" value exist, the same test ReadUpdateList uses to find the end
 * of the list. To store an update, find the slot, build the entry, then write it.
 */
#include "net/UpdateSlots.h"

#include "base/AsciiCase.h"

namespace lumivale {
namespace {

// The list is ours, but a damaged store must not make us look without end.
constexpr std::size_t kMaxSlots = 100000;

}  // namespace

// With two slots stored, the address of the second gives 1 and an unknown address gives 2, the
// first free slot. Taking the first free one keeps the numbering without gaps.
std::size_t UpdateSlotFor(const TRegistryKey& key, std::string_view url) {
    std::size_t n = 0;
    for (; n < kMaxSlots; ++n) {
        const std::string i = std::to_string(n);
        const auto stored = key.ReadString("url" + i);
        // Only a missing "active" value ends the search here; a stored false is still a used slot.
        if (!stored || !key.ReadBool("active" + i) || *stored == url) break;
    }
    return n;
}

bool RetireUpdate(TRegistryKey& key, std::string_view url) {
    const std::string wanted = LowerAscii(url);
    for (std::size_t n = 0; n < kMaxSlots; ++n) {
        const std::string i = std::to_string(n);
        const auto stored = key.ReadString("url" + i);
        if (!stored || !key.ReadBool("active" + i)) return false;
        if (LowerAscii(*stored) == wanted) {
            // Only the flag changes. Deleting the slot's values would leave a gap and hide the
            // slots behind it from every reader.
            key.WriteBool("active" + i, false);
            return true;
        }
    }
    return false;
}

// The texts are taken over unconverted, since ItemFromUpdate interprets them when the list is read
// back.
TUpdateEntry EntryFromCommand(const TUpdateCommand& c, std::string fileName,
                              std::string fullFileName) {
    TUpdateEntry e;
    e.Url = c.Url;
    e.Active = true;
    e.Caption = c.Caption;
    e.LabelPosition = c.LabelPositionText;
    e.FontColor = c.FontColorText;
    e.LabelX = c.LabelXText;
    e.LabelY = c.LabelYText;
    e.LabelBg = c.LabelBgText;
    e.LabelTransparent = c.Transparent;
    e.LabelAntialiased = c.Antialiased;
    e.LabelShadow = c.Shadow;
    e.FontName = c.FontName;
    e.FontSize = c.FontSizeText;
    e.FontItalic = c.Italic;
    e.FontBold = c.Bold;
    e.ImageSize = c.ImageSize;
    e.ImagePos = c.ImagePos;
    e.FileName = std::move(fileName);
    e.FullFileName = std::move(fullFileName);
    return e;
}

// Writes every field, empty ones included, so that a reused slot keeps nothing of its former
// entry. The value names must match those in ReadUpdateList, and `n` should come from
// UpdateSlotFor so that no gap arises.
void WriteUpdateSlot(TRegistryKey& key, std::size_t n, const TUpdateEntry& e) {
    const std::string i = std::to_string(n);
    key.WriteBool("active" + i, e.Active);
    key.WriteString("url" + i, e.Url);
    key.WriteString("caption" + i, e.Caption);
    key.WriteString("labelposition" + i, e.LabelPosition);
    key.WriteString("fontcolor" + i, e.FontColor);
    key.WriteString("labelx" + i, e.LabelX);
    key.WriteString("labely" + i, e.LabelY);
    key.WriteString("labelbg" + i, e.LabelBg);
    key.WriteBool("labeltransparent" + i, e.LabelTransparent);
    key.WriteBool("labelantialiased" + i, e.LabelAntialiased);
    key.WriteBool("labelshadow" + i, e.LabelShadow);
    key.WriteString("fontname" + i, e.FontName);
    key.WriteString("fontsize" + i, e.FontSize);
    key.WriteBool("fontitalic" + i, e.FontItalic);
    key.WriteBool("fontbold" + i, e.FontBold);
    key.WriteString("imagesize" + i, e.ImageSize);
    key.WriteString("imagepos" + i, e.ImagePos);
    key.WriteString("fname" + i, e.FileName);
    key.WriteString("fullfname" + i, e.FullFileName);
}

}  // namespace lumivale
