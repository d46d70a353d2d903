#pragma once
// Small Flash movies for the tests, written tag by tag: the header (stage size, frame rate,
// frame count), SetBackgroundColor, the frames (ShowFrame), End; optionally a DoAction in the
// last frame whose GetURL "FSCommand:quit" asks the player to quit; plain ("FWS") or packed
// with zlib ("CWS").
#include <cstdint>
#include <vector>

namespace lumivale::test {

struct SwfMovie {
    int Width = 320;
    int Height = 240;
    std::uint32_t Background = 0xFF8000;  // 0xRRGGBB
    int Frames = 1;
    int FramesPerSecond = 24;
    bool QuitAtLastFrame = false;
    bool Packed = false;
};

std::vector<std::uint8_t> WriteSwf(const SwfMovie& movie);
// A "CWS" movie whose whole body is stored in a first deflate block, followed by a block of
// the reserved type: its header reads, but unpacking the movie fails.
std::vector<std::uint8_t> WriteBrokenPackedSwf(const SwfMovie& movie);

}  // namespace lumivale::test
