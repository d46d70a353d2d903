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
    if (name.size() < 3) return std::nullopt;
    const std::string lower = LowerAscii(name.substr(0, 3));
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (lower == kMonths[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

// The offset from UTC in minutes of an RFC 822 zone: "UT", "GMT", "Z", the North American
// names, one-letter military zones (read as UTC, their sign is ambiguous in practice) or
// "+hhmm" / "-hhmm". A missing zone is UTC.
std::optional<int> ZoneOffsetMinutes(TScanner& s) {
    s.SkipSpaces();
    if (s.AtEnd()) return 0;
    if (s.Peek() == '+' || s.Peek() == '-') {
        const int sign = s.Peek() == '-' ? -1 : 1;
        s.Take(s.Peek());
        const auto hhmm = s.Number(4, 4);
        if (!hhmm) return std::nullopt;
        return sign * ((*hhmm / 100) * 60 + *hhmm % 100);
    }
    const std::string zone = UpperAscii(s.Word());
    struct TZone {
        std::string_view Name;
        int Hours;
    };
    static constexpr std::array<TZone, 12> kZones = {{{"UT", 0},
                                                      {"UTC", 0},
                                                      {"GMT", 0},
                                                      {"Z", 0},
                                                      {"EST", -5},
                                                      {"EDT", -4},
                                                      {"CST", -6},
                                                      {"CDT", -5},
                                                      {"MST", -7},
                                                      {"MDT", -6},
                                                      {"PST", -8},
                                                      {"PDT", -7}}};
    for (const TZone& z : kZones)
        if (zone == z.Name) return z.Hours * 60;
    if (zone.size() == 1 && zone != "J") return 0;
    return std::nullopt;
}

}  // namespace

std::optional<double> DateTimeFromUtc(int year, int month, int day, int hour, int minute,
                                      double second) {
    using namespace std::chrono;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second >= 61)
        return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    if (!date.ok()) return std::nullopt;
    constexpr year_month_day kEpoch{std::chrono::year(1899), December, std::chrono::day(30)};
    const auto days = (sys_days(date) - sys_days(kEpoch)).count();
    return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
}

std::optional<double> ParseRfc822Date(std::string_view text) {
    TScanner s(text);
    s.SkipSpaces();
    // An optional day name and comma.
    if (!s.AtEnd() && !(s.Peek() >= '0' && s.Peek() <= '9')) {
        if (s.Word().empty()) return std::nullopt;
        s.SkipSpaces();
        if (!s.Take(',')) return std::nullopt;
        s.SkipSpaces();
    }
    const auto day = s.Number(1, 2);
    s.SkipSpaces();
    const auto month = MonthFromName(s.Word());
    s.SkipSpaces();
    auto year = s.Number(2, 4);
    if (!day || !month || !year) return std::nullopt;
    if (*year < 100) *year += *year < 50 ? 2000 : 1900;
    s.SkipSpaces();
    const auto hour = s.Number(1, 2);
    if (!hour || !s.Take(':')) return std::nullopt;
    const auto minute = s.Number(2, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (s.Take(':')) {
        const auto sec = s.Number(2, 2);
        if (!sec) return std::nullopt;
        second = *sec;
    }
    const auto zone = ZoneOffsetMinutes(s);
    s.SkipSpaces();
    if (!zone || !s.AtEnd()) return std::nullopt;
    const auto local = DateTimeFromUtc(*year, *month, *day, *hour, *minute, second);
    if (!local) return std::nullopt;
    return *local - *zone / (24.0 * 60.0);
}

std::optional<double> ParseRfc3339Date(std::string_view text) {
    TScanner s(text);
    s.SkipSpaces();
    const auto year = s.Number(4, 4);
    if (!year || !s.Take('-')) return std::nullopt;
    const auto month = s.Number(2, 2);
    if (!month) return std::nullopt;
    int day = 1;
    int hour = 0, minute = 0;
    double second = 0;
    int zone = 0;
    // The shorter forms of the W3C profile ("2003-12", "2003-12-13") that Dublin Core dates use.
    if (s.Take('-')) {
        const auto d = s.Number(2, 2);
        if (!d) return std::nullopt;
        day = *d;
        if (s.Take('T') || s.Take('t') || s.Take(' ')) {
            const auto h = s.Number(2, 2);
            if (!h || !s.Take(':')) return std::nullopt;
            const auto m = s.Number(2, 2);
            if (!m) return std::nullopt;
            hour = *h;
            minute = *m;
            if (s.Take(':')) {
                const auto sec = s.Number(2, 2);
                if (!sec) return std::nullopt;
                second = *sec;
                if (s.Take('.') || s.Take(',')) {
                    double scale = 0.1;
                    std::size_t digits = 0;
                    while (!s.AtEnd() && s.Peek() >= '0' && s.Peek() <= '9') {
                        if (digits++ < 9) second += (s.Peek() - '0') * scale;
                        scale /= 10;
                        s.Take(s.Peek());
                    }
                    if (digits == 0) return std::nullopt;
                }
            }
            if (s.Take('Z') || s.Take('z')) {
                zone = 0;
            } else if (s.Peek() == '+' || s.Peek() == '-') {
                const int sign = s.Peek() == '-' ? -1 : 1;
                s.Take(s.Peek());
                const auto zh = s.Number(2, 2);
                if (!zh || !s.Take(':')) return std::nullopt;
                const auto zm = s.Number(2, 2);
                if (!zm || *zh > 23 || *zm > 59) return std::nullopt;
                zone = sign * (*zh * 60 + *zm);
            } else {
                return std::nullopt;
            }
        }
    }
    s.SkipSpaces();
    if (!s.AtEnd()) return std::nullopt;
    const auto local = DateTimeFromUtc(*year, *month, day, hour, minute, second);
    if (!local) return std::nullopt;
    return *local - zone / (24.0 * 60.0);
}

double ParseFeedDate(std::string_view text) {
    if (const auto d = ParseRfc3339Date(text)) return *d;
    if (const auto d = ParseRfc822Date(text)) return *d;
    return 0;
}

}  // namespace lumivale
