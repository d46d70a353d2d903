/*
 * Renders a month page with transparency and blends it over a background picture at a coded or
 * random position. The constructor reads the colours, sizes and margins and renders the first
 * page; Draw renders again when the date differs, settles the position, then draws background and
 * page at the same origin. Layout comes from CalendarCells, and drawing goes through a pair of
 * pages that must receive identical strokes. The position code is shared with the clock through
 * the provider, so that a random choice can take the other one into account.
 */
#include "overlays/Calendar.h"

#include <QFontMetrics>
#include <string>

#include "overlays/CalendarPage.h"
#include "overlays/LabelText.h"
#include "overlays/PackageBounds.h"
#include "overlays/ScreenPosition.h"
#include "package/Cp1252.h"
#include "render/AntialiasedText.h"
#include "render/BitmapHelpers.h"

namespace lumivale {
namespace {

// The page is drawn identically onto opaque black and opaque white; colour and alpha are
// rebuilt from the two.
struct TTwoPages {
    TBitmap32 OnBlack, OnWhite;

    // Text centred on (cx, cy) in an opaque 0x00RRGGBB colour.
    void CentredText(const QString& text, std::uint32_t colour, const QFont& font, std::int32_t cx,
                     std::int32_t cy) {
        // Half the measured text size is taken off the centre: text 40 pixels wide centred on 100
        // starts at 80. Both pages use the same corner, since any shift between them would show up
        // as false transparency.
        const QFontMetrics metrics(font);
        const std::int32_t left = cx - metrics.horizontalAdvance(text) / 2;
        const std::int32_t top = cy - metrics.height() / 2;
        const TColor32 c(0xFF000000u | (colour & 0x00FFFFFFu));
        std::int32_t w = 0, h = 0;
        RenderAntialiasedText(OnBlack, font, left, top, w, h, c, 1, text);
        RenderAntialiasedText(OnWhite, font, left, top, w, h, c, 1, text);
    }

    // The picture is blended onto both pages, so its own translucent pixels also leave the
    // difference from which alpha is rebuilt.
    void Stretch(const TBitmap32& picture, const TRect& rect) {
        for (TBitmap32* page : {&OnBlack, &OnWhite})
            DrawBitmap(*page, rect, picture, TFloatRect(picture.BoundsRect()), TDrawMode::Blend,
                       255, TResampler::Linear);
    }
};

}  // namespace

TOverlayAnimationCalendar::TOverlayAnimationCalendar(TOverlayDataProvider* provider,
                                                     TRandom& random,
                                                     std::function<QDateTime()> now,
                                                     const QLocale& locale)
    : TOverlayAnimation(provider), random_(random), now_(std::move(now)), locale_(locale) {
    if (!HasData("o:cld:bg")) return;
    // Qt numbers the days 1 Monday to 7 Sunday, so a Sunday start becomes 6, which is
    // kSundayFirst.
    firstDayOfWeek_ = static_cast<std::int32_t>(locale_.firstDayOfWeek()) - 1;
    LoadPngImage(background_, "o:cld:bg");
    LoadPngImage(todayTop_, "o:cld:todaytop");
    LoadPngImage(todayBackground_, "o:cld:todaybg");
    face_.Bitmap.SetSize(background_.Width(), background_.Height());
    // The stored number is a factor times 100000000, so 150000000 gives 1.5. It has to be read
    // before the first call of Scaled, which multiplies by it.
    aspect_ = ReadNumber("o:cld:aspect") / 100000000.0;
    ReadText("o:cld:font", fontName_);
    monthColor_ = ReadColor("o:cld:monthc");
    monthSize_ = Scaled("o:cld:months");
    dayNameColor_ = ReadColor("o:cld:daynamec");
    dayNameSize_ = Scaled("o:cld:daynames");
    day7NameColor_ = ReadColor("o:cld:day7namec");
    day7NameSize_ = Scaled("o:cld:day7names");
    // This key is optional: without it the marker value lets today keep the colour of its column.
    todayColor_ = HasData("o:cld:todaynamec") ? ReadColor("o:cld:todaynamec") : kNoTodayColor;
    todayDateSize_ = Scaled("o:cld:todaydates");
    outDateColor_ = ReadColor("o:cld:outdatec");
    outDateSize_ = Scaled("o:cld:outdates");
    dateColor_ = ReadColor("o:cld:datec");
    dateSize_ = Scaled("o:cld:dates");
    date7Color_ = ReadColor("o:cld:date7c");
    date7Size_ = Scaled("o:cld:date7s");
    position_ = static_cast<std::uint32_t>(ReadNumber("o:cld:position"));
    // A fixed code is published at once; a random one only when Draw has chosen it.
    if (position_ == kRandomPosition) {
        randomPosition_ = true;
        replaceRequested_ = true;
    } else {
        Provider->SetValue("CalendPos", std::to_string(position_));
    }
    spacing_ = BoundedOffset(ReadNumber("o:cld:spacing"));
    marginLeft_ = Scaled("o:cld:marginleft");
    marginTop_ = Scaled("o:cld:margintop");
    marginRight_ = Scaled("o:cld:marginright");
    marginBottom_ = Scaled("o:cld:marginbottom");
    initialized_ = true;
    // Rendering comes last because it uses the fonts, colours and sizes read above.
    RenderPage(now_().date());
}

// Converts a package measure to pixels: 10 at an aspect of 0.75 is 7.5, rounded to the even 8,
// then passed through BoundedOffset.
std::int32_t TOverlayAnimationCalendar::Scaled(std::string_view key) const {
    return BoundedOffset(Nearest(ReadNumber(key) * aspect_));
}

void TOverlayAnimationCalendar::RenderPage(const QDate& today) {
    // The date is stored even when the page has no area; otherwise Changed would keep reporting a
    // different date.
    renderedDate_ = today;
    const std::int32_t W = face_.Width();
    const std::int32_t H = face_.Height();
    if (W <= 0 || H <= 0) return;
    ++renders_;
    const double A = aspect_;
    // The distance between cell centres is rounded once, so the text columns and rows are evenly
    // spaced.
    const std::int32_t cellW = Nearest(A * 87);
    const std::int32_t cellH = Nearest(A * 77);
    const QString family = QString::fromStdString(Cp1252ToUtf8(fontName_));
    TTwoPages pages{TBitmap32(W, H), TBitmap32(W, H)};
    // An untouched pixel stays black on one page and white on the other, while an opaque one ends
    // up equal on both.
    pages.OnBlack.Clear(clBlack32);
    pages.OnWhite.Clear(clWhite32);

    // A size of 0 or less (a missing key, or one scaled away) draws nothing.
    if (monthSize_ > 0) {
        // The year is padded to four digits, so 987 reads 0987.
        const QString caption = locale_.standaloneMonthName(today.month(), QLocale::LongFormat) +
                                QLatin1Char(' ') +
                                QString::number(today.year()).rightJustified(4, '0');
        pages.CentredText(caption, monthColor_, LabelFont(family, monthSize_, 0), W / 2,
                          H / 2 - Nearest(A * 330));
    }
    const std::int32_t sunday = SundayColumn(firstDayOfWeek_);
    // Columns count from the middle one, 0, at half the width. The names stand three cells above
    // the centre, just over the first row of dates at −2.
    for (std::int32_t c = -3; c <= 3; ++c) {
        const bool isSunday = c == sunday;
        const std::int32_t size = isSunday ? day7NameSize_ : dayNameSize_;
        if (size <= 0) continue;
        const QString name =
            locale_.dayName(ColumnWeekday(c, firstDayOfWeek_), QLocale::ShortFormat).left(2);
        pages.CentredText(name, isSunday ? day7NameColor_ : dayNameColor_,
                          LabelFont(family, size, 0), W / 2 + c * cellW, H / 2 - 3 * cellH);
    }
    // Centres a picture on a cell, scaled by the aspect. With A 0.5, W 400 and a picture 80 wide
    // in column 2, left is (−40 + 174) * 0.5 + 200 = 267 and right is 307, around the cell centre
    // 287.
    const auto pictureRect = [&](const TBitmap32& picture, std::int32_t c, std::int32_t r) {
        const double w = picture.Width(), h = picture.Height();
        const double left = (-w / 2 + c * 87) * A + W / 2.0;
        const double top = (-h / 2 + r * 77) * A + H / 2.0;
        return TRect{Nearest(left), Nearest(top), Nearest(w * A + left), Nearest(h * A + top)};
    };
    const TCalendarCell* today_cell = nullptr;
    for (const TCalendarCell& cell : CalendarCells(today, firstDayOfWeek_)) {
        std::uint32_t colour = outDateColor_;
        std::int32_t size = outDateSize_;
        // Dates outside the month share one style, Sundays included; the Sunday style applies only
        // within the month.
        if (cell.State == TDateState::In) {
            colour = cell.Sunday ? date7Color_ : dateColor_;
            size = cell.Sunday ? date7Size_ : dateSize_;
        }
        if (cell.Today) {
            today_cell = &cell;
            if (todayColor_ != kNoTodayColor) colour = todayColor_;
            size = todayDateSize_;
            // The background goes on before the number, which would otherwise be covered. It also
            // precedes the size check, so it appears even when the number is not drawn.
            if (!todayBackground_.Bitmap.Empty())
                pages.Stretch(todayBackground_.Bitmap,
                              pictureRect(todayBackground_.Bitmap, cell.Column, cell.Row));
        }
        if (size <= 0) continue;
        pages.CentredText(QString::number(cell.Date.day()), colour,
                          PixelHeightFont(family, size, cell.Today), W / 2 + cell.Column * cellW,
                          H / 2 + cell.Row * cellH);
    }
    if (today_cell && !todayTop_.Bitmap.Empty())
        pages.Stretch(todayTop_.Bitmap,
                      pictureRect(todayTop_.Bitmap, today_cell->Column, today_cell->Row));
    AlphaFromBlackAndWhite(face_.Bitmap, pages.OnBlack, pages.OnWhite);
}

bool TOverlayAnimationCalendar::Changed() const {
    // Both conditions are needed: Reset sets the request for a fixed position too, but Draw clears
    // it only for a random one, so the request alone would report a change forever.
    return !drawn_ || (randomPosition_ && replaceRequested_) || now_().date() != renderedDate_;
}

void TOverlayAnimationCalendar::Draw(TOverlayCanvas& target, std::int32_t elapsedMs) {
    TOverlayAnimation::Draw(target, elapsedMs);
    const QDate today = now_().date();
    // Any other date than the page's, forward or back (a clock set back), renders it anew.
    if (today != renderedDate_) RenderPage(today);
    const std::int32_t bgW = background_.Width();
    const std::int32_t bgH = background_.Height();
    // These sizes centre the background together with its margins. With W 1000, a width of 300,
    // left margin 20 and right margin 10, effW is 290 and x is 355, which leaves 335 pixels free
    // outside each margin.
    const std::int32_t effW = bgW - marginLeft_ + marginRight_;
    const std::int32_t effH = bgH + marginBottom_ - marginTop_;
    // The new code is published as soon as it is chosen, so the clock's next random choice can
    // read it.
    if (randomPosition_ && replaceRequested_) {
        position_ =
            static_cast<std::uint32_t>(ChooseRandomPosition(random_, *Provider, "ClockPos"));
        Provider->SetValue("CalendPos", std::to_string(position_));
        replaceRequested_ = false;
    }
    const std::int32_t W = target.Width();
    const std::int32_t H = target.Height();
    const std::int32_t code = static_cast<std::int32_t>(position_);
    // Codes 1 to 3 lie at the top, 4 to 6 at the bottom and 0 in the middle; 1 and 4 are left, 2
    // and 5 right, the rest centred horizontally. Any other code leaves the background where it
    // was.
    if (code >= 0 && code <= 6) {
        std::int32_t y = (H - effH) / 2;
        if (code >= 1 && code <= 3) y = spacing_ + marginTop_;
        if (code >= 4) y = H - bgH - spacing_ - marginBottom_;
        std::int32_t x = (W - effW) / 2;
        if (code == 1 || code == 4) x = spacing_ + marginLeft_;
        if (code == 2 || code == 5) x = W - bgW - spacing_ - marginRight_;
        background_.X = static_cast<float>(x);
        background_.Y = static_cast<float>(y);
    }
    // The page has the background's size, so sharing its origin aligns the two; it is drawn second
    // to lie on top.
    face_.X = background_.X;
    face_.Y = background_.Y;
    background_.DrawTo(target);
    face_.DrawTo(target);
    drawn_ = true;
}

void TOverlayAnimationCalendar::Reset(bool flag) {
    if (!flag) replaceRequested_ = true;
}

}  // namespace lumivale
