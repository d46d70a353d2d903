/*
 * Reads the date forms found in feeds and turns them into one number: days since 30 December 1899
 * in UTC, with the time of day as the fraction. ParseFeedDate tries the RFC 3339 reader, then the
 * RFC 822 reader, which hands texts with the month before the day to ParseAsctime. They all move a
 * TScanner over the text from left to right, and the small readers for time, year and zone
 * continue where the last one stopped. Combine joins the fields at the end, and DateTimeFromUtc
 * checks their ranges there, so the readers mostly check the form alone.
 */
#include "net/FeedDates.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "base/AsciiCase.h"

namespace lumivale {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// A small cursor over the date text.
class TScanner {
  public:
    explicit TScanner(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no digit, letter or separator, so callers can test the next
    // character without asking AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipSpaces() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n'))
            ++pos_;
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly `min` to `max` decimal digits.
    std::optional<int> Number(std::size_t min, std::size_t max) {
        // Stops after `max` digits even when more follow, which lets "20031213" be read as 2003,
        // 12 and 13. Digits stay consumed when there are too few, so a caller must give up then
        // rather than try another form. With the widths used here, four at most, the value cannot
        // overflow.
        std::size_t n = 0;
        int value = 0;
        while (n < max && !AtEnd() && Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (Peek() - '0');
            ++pos_;
            ++n;
        }
        if (n < min) return std::nullopt;
        return value;
    }
    // Takes ASCII letters only and may return an empty word. The view points into the scanned
    // text, not into the scanner.
    std::string_view Word() {
        const std::size_t start = pos_;
        while (!AtEnd() && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z')))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::string_view Rest() const { return text_.substr(std::min(pos_, text_.size())); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<int> MonthFromName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Three letters decide, so "Sep", "Sept" and "September" all give 9.
    if (name.size() < 3) return std::nullopt;
    const std::string lower = LowerAscii(name.substr(0, 3));
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (lower == kMonths[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

bool IsDayName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu",
                                                              "fri", "sat", "sun"};
    if (name.size() < 3) return false;
    const std::string lower = LowerAscii(name.substr(0, 3));
    for (const std::string_view day : kDays)
        if (lower == day) return true;
    return false;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "+hhmm", "+hh:mm" or "+hh" after its sign, in minutes.
std::optional<int> NumericOffset(TScanner& s) {
    if (s.Peek() != '+' && s.Peek() != '-') return std::nullopt;
    const int sign = s.Peek() == '-' ? -1 : 1;
    // Steps over the sign, whichever it is.
    s.Take(s.Peek());
    const auto hours = s.Number(1, 2);
    if (!hours) return std::nullopt;
    int minutes = 0;
    // "+0530" reads 05, then 30, and gives 330. "+530" reads 53 and then finds one digit where two
    // are needed, so it is refused.
    if (s.Take(':') || IsDigit(s.Peek())) {
        const auto m = s.Number(2, 2);
        if (!m) return std::nullopt;
        minutes = *m;
    }
    if (*hours > 23 || minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" is -(180 + 30) = -210.
    return sign * (*hours * 60 + minutes);
}

// The offset from UTC in minutes of a zone name.
std::optional<int> NamedZoneMinutes(std::string_view name) {
    struct TZone {
        std::string_view Name;
        int Minutes;
    };
    static constexpr std::array<TZone, 48> kZones = {{
        {"UT", 0},     {"UTC", 0},     {"GMT", 0},     {"Z", 0},      {"WET", 0},    {"EST", -300},
        {"EDT", -240}, {"CST", -360},  {"CDT", -300},  {"MST", -420}, {"MDT", -360}, {"PST", -480},
        {"PDT", -420}, {"ET", -300},   {"CT", -360},   {"MT", -420},  {"PT", -480},  {"AST", -240},
        {"ADT", -180}, {"AKST", -540}, {"AKDT", -480}, {"HST", -600}, {"NST", -210}, {"NDT", -150},
        {"CET", 60},   {"CEST", 120},  {"MET", 60},    {"MEST", 120}, {"MEZ", 60},   {"MESZ", 120},
        {"WEST", 60},  {"BST", 60},    {"EET", 120},   {"EEST", 180}, {"MSK", 180},  {"JST", 540},
        {"KST", 540},  {"HKT", 480},   {"SGT", 480},   {"AWST", 480}, {"ACST", 570}, {"ACDT", 630},
        {"AEST", 600}, {"AEDT", 660},  {"NZST", 720},  {"NZDT", 780}, {"UCT", 0},    {"WAT", 60},
    }};
    // The table is in upper case. Each name has one fixed offset whatever the date, so "ET" is
    // -300 in summer too.
    const std::string upper = UpperAscii(name);
    for (const TZone& z : kZones)
        if (upper == z.Name) return z.Minutes;
    // The military letters of RFC 822 as it is written: A to M (no J) west, N to Y east.
    if (upper.size() == 1) {
        const char c = upper[0];
        if (c >= 'A' && c <= 'I') return -(c - 'A' + 1) * 60;
        // K counts as 10, not 11, because J is left out: K gives -600 and M gives -720.
        if (c >= 'K' && c <= 'M') return -(c - 'K' + 10) * 60;
        if (c >= 'N' && c <= 'Y') return (c - 'N' + 1) * 60;
    }
    return std::nullopt;
}

// A zone: numeric, a name, or a name with an offset ("GMT+2"). A missing zone is UTC.
std::optional<int> ZoneOffsetMinutes(TScanner& s) {
    s.SkipSpaces();
    if (s.AtEnd()) return 0;
    if (s.Peek() == '+' || s.Peek() == '-') return NumericOffset(s);
    const std::string_view word = s.Word();
    if (word.empty()) return std::nullopt;
    const auto named = NamedZoneMinutes(word);
    if (!named) return std::nullopt;
    // Only a name that stands for UTC may carry an offset: "GMT+2" gives 120. After "EST" a "-5"
    // stays unread, and the caller's check for the end of the text then refuses the date.
    if (*named == 0 && (s.Peek() == '+' || s.Peek() == '-')) return NumericOffset(s);
    return named;
}

// A trailing comment such as "(UTC)" and white space.
bool AtEndBesideComment(TScanner& s) {
    s.SkipSpaces();
    if (s.Take('(')) {
        while (!s.AtEnd() && s.Peek() != ')') s.Take(s.Peek());
        // The comment ends at the first ")"; one that is never closed makes the date invalid.
        if (!s.Take(')')) return false;
        s.SkipSpaces();
    }
    return s.AtEnd();
}

struct TTime {
    int Hour = 0, Minute = 0;
    double Second = 0;
};

// "h:mm", "h:mm:ss", "h:mm:ss.fff".
std::optional<TTime> ReadTime(TScanner& s) {
    TTime t;
    const auto hour = s.Number(1, 2);
    if (!hour || !s.Take(':')) return std::nullopt;
    const auto minute = s.Number(2, 2);
    if (!minute) return std::nullopt;
    t.Hour = *hour;
    t.Minute = *minute;
    if (s.Take(':')) {
        const auto second = s.Number(2, 2);
        if (!second) return std::nullopt;
        t.Second = *second;
        if (s.Take('.') || s.Take(',')) {
            double scale = 0.1;
            std::size_t digits = 0;
            while (IsDigit(s.Peek())) {
                // Each digit counts a tenth of the one before, so ".25" adds 0.2 + 0.05. Digits
                // after the ninth are read but add nothing.
                if (digits++ < 9) t.Second += (s.Peek() - '0') * scale;
                scale /= 10;
                s.Take(s.Peek());
            }
            if (digits == 0) return std::nullopt;
        }
    }
    return t;
}

int FullYear(int year, std::size_t digits) {
    // Short years are widened by their number of digits: "49" becomes 2049, "50" becomes 1950 and
    // "103" becomes 2003.
    if (digits <= 2) return year + (year < 50 ? 2000 : 1900);
    if (digits == 3) return year + 1900;
    return year;
}

std::optional<int> Year(TScanner& s) {
    const std::string_view rest = s.Rest();
    // The digits are counted before they are read, so a year of five digits is refused instead of
    // being cut to four. After this check Number always succeeds.
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    if (digits < 2 || digits > 4) return std::nullopt;
    const auto year = s.Number(digits, digits);
    return FullYear(*year, digits);
}

std::optional<double> Combine(int year, int month, int day, const TTime& time, int zoneMinutes) {
    const auto local = DateTimeFromUtc(year, month, day, time.Hour, time.Minute, time.Second);
    if (!local) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is taken away: 10:00 at +0200 is
    // 08:00 UTC. The shift may cross into another day, which the plain day number allows.
    return *local - zoneMinutes / (24.0 * 60.0);
}

// asctime ("Sun Nov  6 08:49:37 1994"), also with a zone before or after the year.
std::optional<double> ParseAsctime(TScanner& s, int month) {
    s.SkipSpaces();
    const auto day = s.Number(1, 2);
    s.SkipSpaces();
    if (!day) return std::nullopt;
    const auto time = ReadTime(s);
    if (!time) return std::nullopt;
    s.SkipSpaces();
    int zone = 0;
    // Something other than a digit after the time is a zone before the year, as in "08:49:37 GMT
    // 1994".
    if (!IsDigit(s.Peek())) {
        const auto z = ZoneOffsetMinutes(s);
        if (!z) return std::nullopt;
        zone = *z;
        s.SkipSpaces();
    }
    const auto year = Year(s);
    if (!year) return std::nullopt;
    // A zone after the year is read only while the offset is still 0; a second one after "EST" is
    // left over and fails the end check.
    if (!s.AtEnd() && zone == 0) {
        const auto z = ZoneOffsetMinutes(s);
        if (!z) return std::nullopt;
        zone = *z;
    }
    if (!AtEndBesideComment(s)) return std::nullopt;
    return Combine(*year, month, *day, *time, zone);
}

}  // namespace

std::optional<double> DateTimeFromUtc(int year, int month, int day, int hour, int minute,
                                      double second) {
    using namespace std::chrono;
    // Second 60, a leap second, is accepted and runs into the next minute: 23:59:60 equals
    // midnight of the next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second >= 61)
        return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    // Refuses month 13 or 30 February, which the parsers let through.
    if (!date.ok()) return std::nullopt;
    constexpr year_month_day kEpoch{std::chrono::year(1899), December, std::chrono::day(30)};
    const auto days = (sys_days(date) - sys_days(kEpoch)).count();
    // Noon on 1 January 1900 gives 2 + 43200 / 86400 = 2.5.
    return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
}

std::optional<double> ParseRfc822Date(std::string_view text) {
    TScanner s(text);
    s.SkipSpaces();
    // An optional day name, with any commas and dots after it ("Tue,", "Tuesday,,").
    if (!s.AtEnd() && !IsDigit(s.Peek())) {
        const std::string_view word = s.Word();
        if (const auto month = MonthFromName(word); month && !IsDayName(word))
            return ParseAsctime(s, *month);
        if (!IsDayName(word)) return std::nullopt;
        while (s.Take(',') || s.Take('.') || s.Take(' ') || s.Take('\t')) {
        }
        // A month straight after the day name means the asctime order, "Sun Nov 6".
        if (!IsDigit(s.Peek())) {
            const auto month = MonthFromName(s.Word());
            if (!month) return std::nullopt;
            return ParseAsctime(s, *month);
        }
    }
    const auto day = s.Number(1, 2);
    // Hyphens may stand in place of spaces, so "06-Nov-94" is read like "06 Nov 94".
    if (!s.Take('-')) s.SkipSpaces();
    const auto month = MonthFromName(s.Word());
    if (!s.Take('-')) s.SkipSpaces();
    s.Take(',');
    s.SkipSpaces();
    const auto year = Year(s);
    // Day, month and year are checked together. Reading on after a failed one does no harm, since
    // the scanner yields nothing at the end of the text.
    if (!day || !month || !year) return std::nullopt;
    s.SkipSpaces();
    // Stays at midnight when the text has no time.
    TTime time;
    if (IsDigit(s.Peek())) {
        const auto t = ReadTime(s);
        if (!t) return std::nullopt;
        time = *t;
    }
    const auto zone = ZoneOffsetMinutes(s);
    if (!zone || !AtEndBesideComment(s)) return std::nullopt;
    return Combine(*year, *month, *day, time, *zone);
}

std::optional<double> ParseRfc3339Date(std::string_view text) {
    TScanner s(text);
    s.SkipSpaces();
    const auto year = s.Number(4, 4);
    if (!year) return std::nullopt;
    // The basic form ("20031213T183002Z") has no separators.
    const bool basic = IsDigit(s.Peek());
    if (!basic && !s.Take('-')) return std::nullopt;
    const auto month = s.Number(2, 2);
    if (!month) return std::nullopt;
    // A date without a day, such as "2003-12", means the first of the month.
    int day = 1;
    TTime time;
    int zone = 0;
    // The shorter forms of the W3C profile ("2003-12", "2003-12-13") that Dublin Core dates use.
    if (basic || s.Take('-')) {
        const auto d = s.Number(2, 2);
        if (!d) return std::nullopt;
        day = *d;
        if (s.Take('T') || s.Take('t') || s.Take(' ')) {
            if (basic) {
                std::size_t digits = 0;
                while (digits < s.Rest().size() && IsDigit(s.Rest()[digits])) ++digits;
                // Only hhmm or hhmmss is accepted; this count is also what makes it valid to
                // dereference the Number results below without a test.
                if (digits != 4 && digits != 6) return std::nullopt;
                time.Hour = *s.Number(2, 2);
                time.Minute = *s.Number(2, 2);
                if (digits == 6) time.Second = *s.Number(2, 2);
            } else {
                const auto t = ReadTime(s);
                if (!t) return std::nullopt;
                time = *t;
            }
            // A time without a zone is taken as UTC.
            if (s.Take('Z') || s.Take('z')) {
                zone = 0;
            } else if (s.Peek() == '+' || s.Peek() == '-') {
                const auto z = NumericOffset(s);
                if (!z) return std::nullopt;
                zone = *z;
            }
        }
    }
    s.SkipSpaces();
    if (!s.AtEnd()) return std::nullopt;
    return Combine(*year, *month, day, time, zone);
}

double ParseFeedDate(std::string_view text) {
    // The order decides nothing: this form needs four digits first, while the other allows at most
    // two before the month name.
    if (const auto d = ParseRfc3339Date(text)) return *d;
    if (const auto d = ParseRfc822Date(text)) return *d;
    // An unreadable date gives 0, the same value as midnight on 30 December 1899, so callers
    // cannot tell the two apart.
    return 0;
}

}  // namespace lumivale
