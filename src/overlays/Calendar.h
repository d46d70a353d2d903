#pragma once
// The month calendar over the main monitor: a background picture from the package ("o:cld:*")
// with the month page drawn on it in the package's colours and sizes, at a position code (7:
// random at every slide, never where the clock is). The page is rendered once and again
// whenever the date differs from the rendered page's.
#include <QDateTime>
#include <QLocale>
#include <cstdint>
#include <functional>
#include <string>

#include "overlays/OverlayAnimation.h"
#include "platform/Random.h"

namespace lumivale {

// No today colour: today keeps its column's colour.
inline constexpr std::uint32_t kNoTodayColor = 0x1FFFFFFF;

class TOverlayAnimationCalendar final : public TOverlayAnimation {
  public:
    TOverlayAnimationCalendar(TOverlayDataProvider* provider, TRandom& random,
                              std::function<QDateTime()> now, const QLocale& locale);

    void Draw(TOverlayCanvas& target, std::int32_t elapsedMs) override;
    void Reset(bool flag) override;
    bool Moving() const override { return false; }
    bool Changed() const override;

    std::int32_t FirstDayOfWeek() const { return firstDayOfWeek_; }
    std::uint32_t Position() const { return position_; }
    const TBitmapOverlay& Face() const { return face_; }
    const TBitmapOverlay& Background() const { return background_; }
    const QDate& RenderedDate() const { return renderedDate_; }
    std::int32_t Renders() const { return renders_; }

  private:
    void RenderPage(const QDate& today);
    std::int32_t Scaled(std::string_view key) const;

    TRandom& random_;
    std::function<QDateTime()> now_;
    QLocale locale_;
    std::int32_t firstDayOfWeek_ = 0;  // 0 Monday .. 6 Sunday
    std::uint32_t position_ = 0;
    std::int32_t spacing_ = 0;
    bool randomPosition_ = false;
    bool replaceRequested_ = false;
    bool drawn_ = false;
    std::int32_t marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
    QDate renderedDate_;
    std::int32_t renders_ = 0;
    TBitmapOverlay face_;
    std::string fontName_;
    std::uint32_t monthColor_ = 0, dayNameColor_ = 0, day7NameColor_ = 0, outDateColor_ = 0,
                  dateColor_ = 0, date7Color_ = 0, todayColor_ = kNoTodayColor;
    std::int32_t monthSize_ = 0, dayNameSize_ = 0, day7NameSize_ = 0, outDateSize_ = 0,
                 dateSize_ = 0, date7Size_ = 0, todayDateSize_ = 0;
    double aspect_ = 0;
    TBitmapOverlay background_, todayTop_, todayBackground_;
};

}  // namespace lumivale
