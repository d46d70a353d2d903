/*
 * Maps dates to weekdays and columns, and fills a six-row page by stepping one day per cell from a
 * start at or before the week of the first.
 */
#include "overlays/CalendarPage.h"

namespace lumivale {

std::int32_t WeekdayNumber(const QDate& date, std::int32_t firstDayOfWeek) {
    const int qtDay = date.dayOfWeek();  // 1 Monday .. 7 Sunday
    if (firstDayOfWeek == kSundayFirst) return qtDay == 7 ? 1 : qtDay + 1;
    return qtDay;
}

std::int32_t SundayColumn(std::int32_t firstDayOfWeek) {
    return firstDayOfWeek == kSundayFirst ? -3 : 3;
}

// With a Sunday start, column −3 is 7, −2 is 1 and 3 is 6.
std::int32_t ColumnWeekday(std::int32_t column, std::int32_t firstDayOfWeek) {
    if (firstDayOfWeek == kSundayFirst) return column == -3 ? 7 : column + 3;
    return column + 4;
}

std::vector<TCalendarCell> CalendarCells(const QDate& today, std::int32_t firstDayOfWeek) {
    const QDate first(today.year(), today.month(), 1);
    const std::int32_t n = WeekdayNumber(first, firstDayOfWeek);
    // With a Monday start, a month beginning on Wednesday has n = 3 and starts two days earlier.
    // At most 7 leading dates leave 35 cells, enough for 31 days.
    QDate d = n == 1 ? first.addDays(-7) : first.addDays(1 - n);
    const std::int32_t sunday = SundayColumn(firstDayOfWeek);
    std::vector<TCalendarCell> cells;
    cells.reserve(42);
    TDateState state = TDateState::Before;
    for (std::int32_t r = -2; r <= 3; ++r) {
        for (std::int32_t c = -3; c <= 3; ++c, d = d.addDays(1)) {
            const bool inMonth = d.year() == today.year() && d.month() == today.month();
            // The state only moves forward, so equal day numbers in neighbouring months are never
            // marked as today.
            if (state == TDateState::Before && inMonth) state = TDateState::In;
            if (state == TDateState::In && !inMonth) state = TDateState::After;
            cells.push_back(
                {d, c, r, state, c == sunday, state == TDateState::In && d.day() == today.day()});
        }
    }
    return cells;
}

}  // namespace lumivale
