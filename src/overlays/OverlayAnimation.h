#pragma once
// The animated overlays' common ground: an overlay reads its artwork and settings from the data
// provider when it is made, stays off (not Initialized) when its artwork is missing, and draws
// itself over a monitor's frame, advancing by the time elapsed since that monitor's last pass.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "overlays/BitmapOverlay.h"
#include "overlays/OverlayCanvas.h"
#include "package/DataProvider.h"

namespace lumivale {

class TOverlayAnimation {
  public:
    explicit TOverlayAnimation(TOverlayDataProvider* provider) : Provider(provider) {}
    virtual ~TOverlayAnimation() = default;
    TOverlayAnimation(const TOverlayAnimation&) = delete;
    TOverlayAnimation& operator=(const TOverlayAnimation&) = delete;

    // Advances by elapsedMs and draws onto target. Subclasses call this first.
    virtual void Draw(TOverlayCanvas& /*target*/, std::int32_t elapsedMs) {
        ElapsedTotal += elapsedMs;
    }
    // A new slide is about to be shown (flag false).
    virtual void Reset(bool flag) { (void)flag; }
    // True for overlays that change on every frame; the clock and the calendar change only
    // when their second or their day does.
    virtual bool Moving() const { return true; }
    // Whether a draw now would show something else than the last one did.
    virtual bool Changed() const { return true; }

    bool Initialized() const { return initialized_; }
    std::int64_t ElapsedTotal = 0;  // milliseconds passed to Draw in all (64 bits: never wraps)

  protected:
    bool HasData(std::string_view key) const;
    // 0 when absent, not 4 bytes, or without a provider.
    std::int32_t ReadNumber(std::string_view key) const;
    // A stored Windows colour 0x00BBGGRR as 0x00RRGGBB.
    std::uint32_t ReadColor(std::string_view key) const;
    // The text (Windows-1252) when present; else text stays as it was.
    void ReadText(std::string_view key, std::string& text) const;
    void LoadPngImage(TBitmapOverlay& overlay, std::string_view key) const;
    void LoadBmpImage(TBitmapOverlay& overlay, std::string_view key) const;
    // Blends `overlay`'s picture, turned clockwise by `angle` radians about its centre, onto a
    // target of the overlay's size (the clock's dial). Each pixel keeps the larger alpha.
    static void DrawRotated(TBitmap32& target, std::uint8_t alpha, const TBitmapOverlay& overlay,
                            double angle);

    TOverlayDataProvider* Provider;  // not owned
    bool initialized_ = false;
};

// The PNG entry `key` into overlay's picture, keeping its alpha; pixels with alpha below 3
// become fully transparent. A missing or empty entry leaves the picture empty.
void LoadPngImage(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key);
// The same for a Windows bitmap, without the alpha correction.
void LoadBmpImage(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key);
// ".PNG" or ".BMP" (any case, blanks trimmed) loads the entry; any other extension loads nothing
// and gives false.
bool LoadImageByExtension(TOverlayDataProvider* provider, TBitmapOverlay& overlay,
                          std::string_view dataKey, std::string_view extension);

// At most this many pictures in one overlay's set, whatever the package says.
inline constexpr std::int32_t kMaxImageSetCount = 1000;

// The numbered pictures of one overlay class: the count from countKey (kept within 0 ..
// kMaxImageSetCount), picture i from imageKeyPrefix + (i + 1), as PNG unless the entry
// extKeyPrefix + (i + 1) names another format.
void LoadImageSet(TOverlayDataProvider* provider, std::int32_t& imageCount,
                  std::vector<TBitmapOverlay>& images, std::string_view extKeyPrefix,
                  std::string_view imageKeyPrefix, std::string_view countKey);

}  // namespace lumivale
