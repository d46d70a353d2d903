#pragma once
// The layout of the calendar's month page: six rows of seven dates around the current month,
// the weekday names above them. Pure date logic, without drawing.
#include <QDate>
#include <array>
#include <cstdint>
#include <vector>

namespace lumivale {

// The first day of the week: 0 Monday .. 6 Sunday. Only a Sunday start changes the layout;
// every other value starts the week on Monday.
inline constexpr std::int32_t kSundayFirst = 6;

// 1 .. 7 within the week (Sunday 1 with a Sunday start, else Monday 1).
std::int32_t WeekdayNumber(const QDate& date, std::int32_t firstDayOfWeek);

// The column of the Sunday names and dates: −3 with a Sunday start, else 3.
std::int32_t SundayColumn(std::int32_t firstDayOfWeek);
// The day shown by a column −3..3 as Qt numbers it (1 Monday .. 7 Sunday).
std::int32_t ColumnWeekday(std::int32_t column, std::int32_t firstDayOfWeek);

enum class TDateState { Before, In, After };

struct TCalendarCell {
    QDate Date;
    std::int32_t Column = 0;  // −3 .. 3
    std::int32_t Row = 0;     // −2 .. 3
    TDateState State = TDateState::In;
    bool Sunday = false;  // in the Sunday column
    bool Today = false;
};

// The 42 dates of the page of today's month, row by row. A month that begins on the first
// day of the week shows the whole week before it in the first row.
std::vector<TCalendarCell> CalendarCells(const QDate& today, std::int32_t firstDayOfWeek);

}  // namespace lumivale
