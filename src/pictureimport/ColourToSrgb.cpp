/*
 * Rewrites a picture's pixels as sRGB in place. The two converters differ only in where the source
 * profile comes from: one opens the embedded ICC bytes, the other builds a profile from primaries,
 * white point and curve. Both hand it to Apply, which checks it and runs the lcms2 transform.
 */
#include "pictureimport/ColourToSrgb.h"

#include <lcms2.h>

#include <QColorSpace>
#include <QImage>
#include <array>
#include <memory>

namespace lumivale {
namespace {

// lcms2 hands out profiles and transforms as void pointers, so each unique_ptr needs a deleter
// that knows the matching release call.
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
struct CurveDeleter {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

// Borrows the profile; the caller still closes it. The false returns all come before bits(), so a
// refused picture keeps its pixels and its colour space tag.
bool Apply(QImage& image, cmsHPROFILE from) {
    if (from == nullptr || cmsGetColorSpace(from) != cmsSigRgbData) return false;
    // Premultiplied ARGB is refused too: its colour values are scaled by alpha and would be
    // converted as if they were darker colours.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        return false;
    const Profile srgb(cmsCreate_sRGBProfile());
    // 0xAARRGGBB words lie in memory as B, G, R, A.
    const Transform transform(cmsCreateTransform(from, TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    if (!transform) return false;
    const auto width = static_cast<cmsUInt32Number>(image.width());
    const auto stride = static_cast<cmsUInt32Number>(image.bytesPerLine());
    uchar* bits = image.bits();  // detaches a shared picture before it is changed
    cmsDoTransformLineStride(transform.get(), bits, bits, width,
                             static_cast<cmsUInt32Number>(image.height()), stride, stride, 0, 0);
    // The pixels are sRGB now; a leftover tag of the old space would let a later conversion apply
    // it a second time.
    image.setColorSpace(QColorSpace());
    return true;
}

}  // namespace

bool IsSrgbProfile(std::span<const std::uint8_t> icc) {
    // fromRawData copies nothing, so the bytes must stay alive while the profile is parsed.
    const QColorSpace space = QColorSpace::fromIccProfile(QByteArray::fromRawData(
        reinterpret_cast<const char*>(icc.data()), static_cast<qsizetype>(icc.size())));
    return space.isValid() && space == QColorSpace(QColorSpace::SRgb);
}

bool ConvertIccToSrgb(QImage& image, std::span<const std::uint8_t> icc) {
    if (icc.empty()) return false;
    const Profile from(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    return Apply(image, from.get());
}

bool ConvertPrimariesToSrgb(QImage& image, const TChromaticities& c) {
    const cmsCIExyY white{c.WhiteX, c.WhiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{
        {c.RedX, c.RedY, 1.0}, {c.GreenX, c.GreenY, 1.0}, {c.BlueX, c.BlueY, 1.0}};
    // IEC 61966-2-1 and BT.709 as lcms2's parametric curve 4: Y = (aX + b)^g above d, cX below.
    const std::array<cmsFloat64Number, 5> srgb = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                  0.04045};
    // The two pieces of each curve meet at the threshold: 0.081 / 4.5 = 0.018 here, 0.04045 /
    // 12.92 = about 0.0031 for sRGB.
    const std::array<cmsFloat64Number, 5> bt709 = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5,
                                                   0.081};
    const Curve curve(
        cmsBuildParametricToneCurve(nullptr, 4, c.Bt709Curve ? bt709.data() : srgb.data()));
    if (!curve) return false;
    // One curve serves all three channels and is still freed once, by its unique_ptr.
    std::array<cmsToneCurve*, 3> curves = {curve.get(), curve.get(), curve.get()};
    const Profile from(cmsCreateRGBProfile(&white, &primaries, curves.data()));
    return Apply(image, from.get());
}

}  // namespace lumivale
