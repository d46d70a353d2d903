#pragma once
// The row kernels under every bitmap draw: blend ("source over", not premultiplied), copy, fill.
// The blend picks an SSE2 or AVX2 body at run time; all bodies give identical pixels.
#include <cstddef>
#include <cstdint>

#include "render/Color32.h"

namespace lumivale {

// Source over background, the source's alpha first scaled by `master` (rounded).
// Over an opaque background each colour channel is Div255(f * a + b * (255 - a)) and the result
// stays opaque; over a transparent or translucent background the colours are weighted by the
// two coverages, so drawing onto a cleared bitmap gives back the source exactly.
constexpr TColor32 BlendPixel(TColor32 f, TColor32 b, std::uint8_t master = 255) {
    const std::uint32_t a = master == 255 ? f.A() : Div255(std::uint32_t{f.A()} * master);
    if (a == 0) return b;
    if (a == 255) return f;
    const std::uint32_t ba = b.A();
    if (ba == 255) {
        const auto mix = [a](std::uint32_t fc, std::uint32_t bc) {
            return std::uint8_t(Div255(fc * a + bc * (255 - a)));
        };
        return TColor32::FromArgb(255, mix(f.R(), b.R()), mix(f.G(), b.G()), mix(f.B(), b.B()));
    }
    const std::uint32_t bw = Div255(ba * (255 - a));
    const std::uint32_t ra = a + bw;
    const auto mix = [a, bw, ra](std::uint32_t fc, std::uint32_t bc) {
        return std::uint8_t((fc * a + bc * bw + ra / 2) / ra);
    };
    return TColor32::FromArgb(std::uint8_t(ra), mix(f.R(), b.R()), mix(f.G(), b.G()),
                              mix(f.B(), b.B()));
}

namespace pixelrows {

void Blend(std::uint32_t* dst, const std::uint32_t* src, std::size_t count, std::uint8_t master);
// dst = src blended over `under` (as Copy, then Blend): both pictures read in one pass.
void Mix(std::uint32_t* dst, const std::uint32_t* under, const std::uint32_t* src,
         std::size_t count, std::uint8_t master);
void Copy(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
void Fill(std::uint32_t* dst, std::size_t count, std::uint32_t value);
// Sets the top byte of every pixel.
void SetAlpha(std::uint32_t* dst, std::size_t count, std::uint8_t alpha);

// Which blend body runs ("avx2", "sse2" or "scalar"); the bench prints it.
const char* BlendKernelName();
// Tests compare the bodies with each other.
void BlendScalar(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
                 std::uint8_t master);
void BlendSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
               std::uint8_t master);
void BlendAvx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
               std::uint8_t master);
bool HasAvx2();

}  // namespace pixelrows
}  // namespace lumivale
