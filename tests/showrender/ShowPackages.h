#pragma once
// The small shows the renderer's tests draw: solid-colour slides changed by crossfades, and a
// clock whose hands are bars of one colour.
#include <QColor>
#include <filesystem>
#include <vector>

#include "package/PackageWriter.h"
#include "package/TestPackages.h"

namespace lumivale::test {

// Crossfades of `speed` (9: one second) between slides of these colours, each standing
// `seconds`, shown in order.
PackageDescription CrossfadeShow(const std::vector<QRgb>& colours, int seconds = 1, int speed = 9);
// A clock at the top left, 10 pixels in, over the show: a white 101x101 dial (its centre at
// 60, 60 of the frame) with a red hour hand 30 long and a blue minute hand 45 long.
void AddClock(PackageDescription& show);
// A MIDI file of one note held `ms` long.
std::vector<std::uint8_t> MidiNote(int ms);
// A 16-bit mono WAV file of a sine tone, `ms` long at 22050 samples a second.
std::vector<std::uint8_t> SineWav(int hz, int ms);
// The package alone in a file of the folder.
std::filesystem::path WriteShow(const ScratchDir& dir, const std::string& name,
                                const PackageDescription& show);

}  // namespace lumivale::test
