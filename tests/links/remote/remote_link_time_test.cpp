#include <gtest/gtest.h>

#include <string_view>

#include "core/text/date_text.h"
#include "links/remote/remote_link_time.h"

namespace tollaven {
namespace {

// The direct reading of the stored form gives what the general parser gives, for every text:
// the stored form at its bounds, values no calendar has (which the general parser decides), and
// the other forms a request may carry.
TEST(RemoteLinkTimeTest, ReadsEveryTextAsTheGeneralParserDoes) {
    constexpr std::string_view kTexts[] = {
        "12/13/2026 10:20:30",
        "02/29/2024 23:59:59",
        "01/01/0100 00:00:00",
        "12/31/9999 23:59:59",
        "02/29/2023 00:00:00",
        "13/01/2026 00:00:00",
        "04/31/2026 12:00:00",
        "01/01/0099 00:00:00",
        "12/13/2026 24:00:00",
        "12/13/2026 10:60:30",
        "12/13/2026 10:20:60",
        "1/2/2026 3:04:05",
        "12/13/2026 10:20:3x",
        "12-13-2026 10:20:30",
        " 12/13/2026 10:20:30",
        "12/13/2026 10:20:30 GMT",
        "Sat, 12 Dec 2026 10:20:30 GMT",
        "2026-12-13T10:20:30",
        "",
    };
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        CDateTime general;
        CDateTime direct;
        const bool parsed = ParseDateText(text, general);
        ASSERT_EQ(ReadRemoteTime(text, direct), parsed);
        if (parsed) {
            EXPECT_EQ(direct, general);
        }
    }
}

} // namespace
} // namespace tollaven
