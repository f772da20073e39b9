#pragma once
// Dates as servers and listings write them, and as the views and data files show them.

#include <string>
#include <string_view>

#include "platform/kernel/date_time.h"

namespace tollaven {

// Replaces the first Russian month name in the genitive ("января" .. "декабря", in calendar
// order) that occurs in the text, everywhere it occurs, by "Jan" .. "Dec", then removes every
// "г." (the abbreviation of "year"). Names are found in Windows-1251 (what such FTP servers
// send) and in UTF-8.
std::string TranslateMonthNames(std::string_view text);

// 1..12 for "Jan".."Dec", the French "Fev", "Avr", "Mai" and the four-letter "Mars", "Juin",
// "Juil", "Aout", "Sept" (any case); -1 for anything else.
int GetMonthNumber(std::string_view text);

// Reads a date and time as servers write them; false (and `out` untouched) when the text is
// not one of the forms below or names a date that does not exist. The first "GMT" is removed
// first; a zone written as "UT", "UTC", "Z" or "+hhmm" / "-hh:mm" converts the time to UTC.
// W is an optional English day name (full or three letters, ',' allowed behind it), Mon an
// English month name (three letters or full) or one GetMonthNumber knows, Y two or four digits
// (00-29 read as 20xx, 30-99 as 19xx), T a time "H:MM[:SS[.fff]]" with an optional AM or PM:
//   W D Mon Y [T]          "Sun, 06 Nov 1994 08:49:37", "6 Nov 94"
//   W D-Mon-Y [T]          "Sunday, 06-Nov-94 08:49:37"
//   W Mon D T Y            "Sun Nov  6 08:49:37 1994" (asctime)
//   W Mon D[,] Y [T]       "Nov 6, 1994 8:49 PM"
//   M/D/Y [T]              "11/06/1994 08:49:37" (also the data files' own form)
//   YYYY-MM-DD[ |T]T       "1994-11-06T08:49:37Z", and YYYY/MM/DD [T]
//   D.M.Y H:M              "25.12.2004 10:30" (seconds 0; day and month swapped when the
//                          month is above 12 and the day is not)
// Russian month names are translated first (TranslateMonthNames).
bool ParseDateText(std::string_view text, CDateTime& out);

// The date and time in the user's long locale form (LC_TIME), or `fallback` for a value that
// is not valid or is 0.
std::string FormatDateTime(const CDateTime& value, std::string_view fallback);
// "%m/%d/%Y %H:%M:%S", the form of the data files' time stamps, or `fallback` as above.
std::string FormatDateTimeFixed(const CDateTime& value, std::string_view fallback);
// The same form for any value, as CDateTime::Format gives it: "" for a value that is not valid.
std::string FormatFixedTime(const CDateTime& value);
// FormatFixedTime of CDateTime::NowLocal(). A thread formats each second once, however many
// answers it stamps with it.
std::string FormatFixedTimeNow();

} // namespace tollaven
