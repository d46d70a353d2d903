#pragma once
// Publication dates of feed entries, as a date-time in days since 30 December 1899, in UTC:
// RFC 822 ("Tue, 10 Jun 2003 04:00:00 GMT", RSS 2.0) as servers write it (numeric zones with a
// colon, zone names such as "CET" and the military letters, extra commas after the day name, no
// time, two-digit years), asctime ("Sun Nov  6 08:49:37 1994"), and ISO 8601 / RFC 3339
// ("2003-12-13T18:30:02Z", Atom and Dublin Core; without a zone it is UTC).
#include <optional>
#include <string_view>

namespace lumivale {

// Nothing when the text is not a valid date of that form (RFC 822 includes asctime).
std::optional<double> ParseRfc822Date(std::string_view text);
std::optional<double> ParseRfc3339Date(std::string_view text);

// Either form; 0 (no date) when neither reads.
double ParseFeedDate(std::string_view text);

// The date-time of a civil date and time of day in UTC; nothing for an impossible date.
std::optional<double> DateTimeFromUtc(int year, int month, int day, int hour, int minute,
                                      double second);

}  // namespace lumivale
