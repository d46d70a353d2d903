#pragma once
// Small Flash movies for the tests, written tag by tag: the header (stage size, frame rate,
// frame count), FileAttributes when the movie says it is ActionScript 3, SetBackgroundColor, the
// frames (ShowFrame), End; optionally frame actions (DoAction): in the last frame a GetURL
// "FSCommand:quit" that asks the player to quit, in a given frame a stop(), in the first frame
// an onMouseDown of the root that quits; plain ("FWS") or packed with zlib ("CWS").
#include <cstdint>
#include <vector>

namespace lumivale::test {

struct SwfMovie {
    int Width = 320;
    int Height = 240;
    std::uint32_t Background = 0xFF8000;  // 0xRRGGBB
    int Frames = 1;
    double FramesPerSecond = 24;
    bool QuitAtLastFrame = false;
    int StopAtFrame = 0;  // counted from 1; 0: none
    bool QuitOnMouseDown = false;
    bool ActionScript3 = false;  // only the flag: the movie holds no ActionScript 3 code
    bool Packed = false;
};

std::vector<std::uint8_t> WriteSwf(const SwfMovie& movie);
// A "CWS" movie whose whole body is stored in a first deflate block, followed by a block of
// the reserved type: its header reads, but unpacking the movie fails.
std::vector<std::uint8_t> WriteBrokenPackedSwf(const SwfMovie& movie);

}  // namespace lumivale::test
