#include "render/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVALE_X86 1
#endif

namespace lumivale::pixelrows {

void BlendScalar(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
                 std::uint8_t master) {
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = BlendPixel(TColor32(src[i]), TColor32(dst[i]), master).Argb;
}

#ifdef LUMIVALE_X86

namespace {

// Rounded x / 255 on sixteen-bit lanes, exact for x <= 255 * 255:
// (t + (t >> 8)) >> 8 with t = x + 128 equals (t * 257) >> 16.
inline __m128i Div255Sse2(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels widened to sixteen-bit lanes, blended over an opaque background with weights a.
inline __m128i MixSse2(__m128i f, __m128i b, __m128i a) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255Sse2(_mm_add_epi16(_mm_mullo_epi16(f, a), _mm_mullo_epi16(b, inv)));
}

// Each pixel's alpha in its four lanes, scaled by the master alpha when it is not 255.
inline __m128i WeightsSse2(__m128i f, __m128i master, bool scale) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xFF), 0xFF);
    return scale ? Div255Sse2(_mm_mullo_epi16(a, master)) : a;
}

}  // namespace

void BlendSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
               std::uint8_t master) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i m = _mm_set1_epi16(master);
    const bool scale = master != 255;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sa = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
        const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF;
        if (opaque && !scale) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alphaMask), alphaMask)) != 0xFFFF) {
            BlendScalar(dst + i, src + i, 4, master);
            continue;
        }
        const __m128i sl = _mm_unpacklo_epi8(s, zero);
        const __m128i sh = _mm_unpackhi_epi8(s, zero);
        // Opaque sources all weigh `master`: no per-pixel weights to work out.
        const __m128i al = opaque ? m : WeightsSse2(sl, m, scale);
        const __m128i ah = opaque ? m : WeightsSse2(sh, m, scale);
        const __m128i lo = MixSse2(sl, _mm_unpacklo_epi8(d, zero), al);
        const __m128i hi = MixSse2(sh, _mm_unpackhi_epi8(d, zero), ah);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
    }
    BlendScalar(dst + i, src + i, count - i, master);
}

namespace {

// Eight pixels over an opaque background, colour channels weighted a (the source) and
// inv = 255 - a (the background), both given in every sixteen-bit lane. The channels are
// taken in two sets of sixteen-bit lanes, blue and red by masking, green and alpha by
// shifting, so no bytes are unpacked or packed. The alpha byte comes out as
// Div255(sourceAlpha * a + 255 * inv): 255 whenever the source is opaque.
__attribute__((target("avx2"))) inline __m256i MixOpaqueAvx2(__m256i s, __m256i d, __m256i a,
                                                             __m256i inv) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i k257 = _mm256_set1_epi16(257);
    // Rounded x / 255 as in Div255: ((x + 128) * 257) >> 16, exact for x <= 255 * 255.
    __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, lowBytes), a),
                                    _mm256_mullo_epi16(_mm256_and_si256(d, lowBytes), inv));
    __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a),
                                   _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inv));
    even = _mm256_mulhi_epu16(_mm256_add_epi16(even, half), k257);
    odd = _mm256_mulhi_epu16(_mm256_add_epi16(odd, half), k257);
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

// Eight pixels of any alpha: skipped when the source is transparent, copied when it is opaque
// at full master alpha, mixed when the background is opaque, left to the scalar body else.
__attribute__((target("avx2"))) inline void BlendEightAvx2(std::uint32_t* dst,
                                                           const std::uint32_t* src,
                                                           std::uint8_t master) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if (_mm256_testz_si256(s, alphaMask)) return;
    const bool scale = master != 255;
    if (!scale && _mm256_testc_si256(s, alphaMask)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
        return;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    if (!_mm256_testc_si256(d, alphaMask)) {
        BlendScalar(dst, src, 8, master);
        return;
    }
    // Each pixel's alpha byte into both of its sixteen-bit lanes, scaled by the master alpha.
    const __m256i spread =
        _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                         3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    __m256i a = _mm256_shuffle_epi8(s, spread);
    if (scale)
        a = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_set1_epi16(master)),
                                                _mm256_set1_epi16(128)),
                               _mm256_set1_epi16(257));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_or_si256(MixOpaqueAvx2(s, d, a, inv), alphaMask));
}

}  // namespace

// Blend onto a copy of `under` in one pass: the pixels of both pictures are read once and the
// result written once, where a copy and a blend in place would go over the row twice.
__attribute__((target("avx2"))) void MixAvx2(std::uint32_t* dst, const std::uint32_t* under,
                                             const std::uint32_t* src, std::size_t count,
                                             std::uint8_t master) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const bool scale = master != 255;
    const __m256i a = _mm256_set1_epi16(master);
    const __m256i inv = _mm256_set1_epi16(static_cast<std::int16_t>(255 - master));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const auto* s = reinterpret_cast<const __m256i*>(src + i);
        const auto* u = reinterpret_cast<const __m256i*>(under + i);
        auto* d = reinterpret_cast<__m256i*>(dst + i);
        const __m256i s0 = _mm256_loadu_si256(s);
        const __m256i s1 = _mm256_loadu_si256(s + 1);
        const __m256i sa = _mm256_and_si256(s0, s1);
        if (!scale && _mm256_testc_si256(sa, alphaMask)) {
            _mm256_storeu_si256(d, s0);
            _mm256_storeu_si256(d + 1, s1);
            continue;
        }
        const __m256i u0 = _mm256_loadu_si256(u);
        const __m256i u1 = _mm256_loadu_si256(u + 1);
        if (scale &&
            _mm256_testc_si256(_mm256_and_si256(sa, _mm256_and_si256(u0, u1)), alphaMask)) {
            _mm256_storeu_si256(d, MixOpaqueAvx2(s0, u0, a, inv));
            _mm256_storeu_si256(d + 1, MixOpaqueAvx2(s1, u1, a, inv));
            continue;
        }
        _mm256_storeu_si256(d, u0);
        _mm256_storeu_si256(d + 1, u1);
        BlendEightAvx2(dst + i, src + i, master);
        BlendEightAvx2(dst + i + 8, src + i + 8, master);
    }
    Copy(dst + i, under + i, count - i);
    BlendSse2(dst + i, src + i, count - i, master);
}

__attribute__((target("avx2"))) void BlendAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                               std::size_t count, std::uint8_t master) {
    MixAvx2(dst, dst, src, count, master);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

void BlendSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
               std::uint8_t master) {
    BlendScalar(dst, src, count, master);
}
void BlendAvx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count,
               std::uint8_t master) {
    BlendScalar(dst, src, count, master);
}
bool HasAvx2() {
    return false;
}

#endif

namespace {
using BlendFn = void (*)(std::uint32_t*, const std::uint32_t*, std::size_t, std::uint8_t);

BlendFn ChosenBlend() {
#ifdef LUMIVALE_X86
    static const BlendFn fn = HasAvx2() ? &BlendAvx2 : &BlendSse2;
#else
    static const BlendFn fn = &BlendScalar;
#endif
    return fn;
}
}  // namespace

const char* BlendKernelName() {
#ifdef LUMIVALE_X86
    return HasAvx2() ? "avx2" : "sse2";
#else
    return "scalar";
#endif
}

void Blend(std::uint32_t* dst, const std::uint32_t* src, std::size_t count, std::uint8_t master) {
    if (master == 0 || count == 0) return;
    ChosenBlend()(dst, src, count, master);
}

void Mix(std::uint32_t* dst, const std::uint32_t* under, const std::uint32_t* src,
         std::size_t count, std::uint8_t master) {
    if (master == 0) {
        Copy(dst, under, count);
        return;
    }
#ifdef LUMIVALE_X86
    if (HasAvx2()) {
        MixAvx2(dst, under, src, count, master);
        return;
    }
#endif
    Copy(dst, under, count);
    Blend(dst, src, count, master);
}

void Copy(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    if (count != 0 && dst != src) std::memmove(dst, src, count * sizeof(std::uint32_t));
}

void Fill(std::uint32_t* dst, std::size_t count, std::uint32_t value) {
    std::fill_n(dst, count, value);
}

void SetAlpha(std::uint32_t* dst, std::size_t count, std::uint8_t alpha) {
    const std::uint32_t a = std::uint32_t{alpha} << 24;
    for (std::size_t i = 0; i < count; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | a;
}

}  // namespace lumivale::pixelrows
