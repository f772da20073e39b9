#pragma once
// The expiry dates of cookies: as servers write them in "Set-Cookie:" ("Wed, 01-Jan-2031
// 00:00:00 GMT", "Wed, 01 Jan 2031 00:00:00 GMT", the same without the day name, or any form the
// general date reader knows) and as "Cookies.txt" keeps them ("01/01/2031 00:00:00 GMT").
//
// An expiry is the GMT time written, unconverted, and is compared with the current UTC time. A
// two-digit year is 19xx for 70-99 and 20xx for 00-69, so that the classic deletion date
// "Thu, 01-Jan-70 00:00:01 GMT" lies in the past.

#include <string>
#include <string_view>

#include "platform/kernel/date_time.h"

namespace tollaven {

// False, with `expiry` untouched, for a text that is no date or names one that does not exist.
bool ParseCookieExpiry(std::string_view text, CDateTime& expiry);
// "%m/%d/%Y %H:%M:%S GMT"; empty for a date that is not valid.
std::string FormatCookieExpiry(const CDateTime& expiry);

} // namespace tollaven
