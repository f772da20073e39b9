#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ftp/ftp_listing.h"
#include "tests/net/support/recording_listing_receiver.h"
#include "tests/net/support/test_streams.h"
#include "tests/support/stop_after.h"
#include "tests/support/time_zone_scope.h"

namespace tollaven {
namespace {

using testing::CRecordingListingReceiver;

// Dates without a year are read against this moment, so the cases do not depend on the day.
const CDateTime kNow = CDateTime::FromParts(2026, 6, 15, 12, 0, 0);

struct LineCase {
    int32_t layout; // the receiver's layout before the line
    std::string line;
    std::string entry; // DescribeEntry of the one entry, or empty for none
    int32_t layoutAfter;
};

void ExpectLines(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        CRecordingListingReceiver receiver;
        receiver.SetListingFormat(c.layout);
        const bool taken = ParseListingLine(receiver, c.line, kNow);
        const std::vector<std::string> expected =
            c.entry.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.entry};
        EXPECT_EQ(receiver.DescribeEntries(), expected) << c.line;
        EXPECT_EQ(taken, !c.entry.empty()) << c.line;
        EXPECT_EQ(receiver.GetListingFormat(), c.layoutAfter) << c.line;
    }
}

TEST(ParseListingLine, DosLines) {
    ExpectLines({
        {0, "01-15-04  10:30AM       <DIR>          My Folder",
         "1|My Folder||0|1|2004-01-15 10:30:00|", 1},
        {0, "12-31-99  11:59PM                 1234 b.bin", "2|b.bin||1234|1|1999-12-31 23:59:00|",
         1},
        {0, "01-15-04  12:00AM <dir>          x", "1|x||0|1|2004-01-15 00:00:00|", 1},
        {0, "01-15-04  12:05PM 12  lead", "2| lead||12|1|2004-01-15 12:05:00|", 1},
        {0, "01-15-04  10:30AM 5000000000 big.iso", "2|big.iso||5000000000|1|2004-01-15 10:30:00|",
         1},
        // A month outside 1..12 reads as January.
        {0, "13-15-04  10:30AM 12 a", "2|a||12|1|2004-01-15 10:30:00|", 1},
        // The name's fixed column lies past the line, or past where the name starts.
        {0, "01-15-04  10:30AM <DIR> x", "1|x||0|1|2004-01-15 10:30:00|", 1},
        {0, "01-15-04  10:30AM <DIR>", "", 0},
        {0, "01-15-04  10:30AM <DIR>     ", "", 0},
        {0, "01-15-04  10:30AM 12", "", 0},
        {1, "01-15-04  10:30AM 1,234 a.txt", "", 1},
        {1, "01-15-2004  10:30AM 12 a.txt", "", 1},
        {1, "02-30-04  10:30AM 12 a.txt", "", 1},
        {1, "01-15-04  10:30 12 a.txt", "", 1},
        {1, "01-15-04  10:30AM 99999999999999999999 a.txt", "", 1},
        {1, "01-15-04  10:30AM       <DIR>          .", "", 1},
        {1, "01-15-04  10:30AM       <DIR>          ..", "", 1},
        {1, "01-15-04  10:30AM       <DIR>          \\..", "", 1},
    });
}

TEST(ParseListingLine, UnixLines) {
    ExpectLines({
        {0, "-rw-r--r-- 1 owner group 1024 Jan 12 10:30 a.txt",
         "2|a.txt|-rw-r--r--|1024|1|2026-01-12 10:30:00|", 2},
        {0, "drwxr-xr-x 2 owner group 512 Mar  3  2004 docs",
         "1|docs|drwxr-xr-x|512|1|2004-03-03 00:00:00|", 2},
        // As vsftpd, pure-ftpd, ProFTPD and pyftpdlib write their columns.
        {0, "-rw-r--r--    1 0        0              12 Jan 15  2004 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-01-15 00:00:00|", 2},
        {0, "-rw-r--r--    1 0          0                  12 Jan 15  2004 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-01-15 00:00:00|", 2},
        {0, "drwxr-xr-x   2 root     root         4096 Mar  3  2004 docs",
         "1|docs|drwxr-xr-x|4096|1|2004-03-03 00:00:00|", 2},
        {0, "-rw-r--r--   1 root     root            2 Jun 12 10:16 .hidden",
         "2|.hidden|-rw-r--r--|2|1|2026-06-12 10:16:00|", 2},
        // Only a link's name ends at " -> "; the target is handed on beside it.
        {0, "lrwxrwxrwx 1 0 0 4 Jun 12 10:16 docs-link -> docs",
         "3|docs-link|lrwxrwxrwx|4|1|2026-06-12 10:16:00|docs", 2},
        {0, "lrwxrwxrwx 1 0 0 4 Jun 12 10:16 docs -> /pub/docs/",
         "3|docs|lrwxrwxrwx|4|1|2026-06-12 10:16:00|/pub/docs", 2},
        {0, "-rw-r--r-- 1 0 0 3 Jun 12 10:16 a -> b",
         "2|a -> b|-rw-r--r--|3|1|2026-06-12 10:16:00|", 2},
        {0, "-rw-r--r-- 1 0 0 4 Jun 12 10:16  lead.txt",
         "2| lead.txt|-rw-r--r--|4|1|2026-06-12 10:16:00|", 2},
        {0, "drwxr-xr-x 2 0 0 4096 Mar 3 2004 docs/",
         "1|docs|drwxr-xr-x|4096|1|2004-03-03 00:00:00|", 2},
        // A year with one blank before it is followed by two.
        {0, "-rw-r--r-- 1 0 0 12 Mar  3 2004  a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-03-03 00:00:00|", 2},
        // A date without a year lies in the last twelve months, up to a day ahead of now.
        {0, "-rw-r--r-- 1 0 0 12 Jun 16 10:00 a", "2|a|-rw-r--r--|12|1|2026-06-16 10:00:00|", 2},
        {0, "-rw-r--r-- 1 0 0 12 Jun 17 10:00 a", "2|a|-rw-r--r--|12|1|2025-06-17 10:00:00|", 2},
        {0, "-rw-r--r-- 1 0 0 12 Dec 12 10:16 a", "2|a|-rw-r--r--|12|1|2025-12-12 10:16:00|", 2},
        // Numeric dates; a year before 1900 is this year.
        {0, "-rw-r--r-- 1 owner group 12 2004/03/15 10:30 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-03-15 10:30:00|", 2},
        {0, "-rw-r--r-- 1 owner group extra 12 99/03/15 10:30 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 10:30:00|", 2},
        // Day before month, missing link count or group, extra columns.
        {0, "-rw-r--r-- 1 owner group 12 15 Mar 10:30 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 10:30:00|", 2},
        {0, "-rw-r--r-- owner 12 15 Mar 10:30 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 10:30:00|", 2},
        {0, "-rw-r--r-- 1 owner group 12 15 Mar 2004 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-03-15 00:00:00|", 2},
        {0, "-rw-r--r-- 1 owner group acl 12 Mar 15 2004 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-03-15 00:00:00|", 2},
        // Owner and size run together; a size of 0 there gives nothing.
        {0, "-rw-r--r-- 1 ownernam000001234 Mar 15 10:30 a.txt",
         "2|a.txt|-rw-r--r--|1234|1|2026-03-15 10:30:00|", 2},
        {0, "-rw-r--r-- 1 ownernam000000000 Mar 15 10:30 a.txt", "", 0},
        // Month with a time and no day, month with a year and no day.
        {0, "-rw-r--r-- 1 owner group 12 Mar 10:30 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-01 10:30:00|", 2},
        {0, "-rw-r--r-- 1 owner group 12 Mar 2004 a.txt",
         "2|a.txt|-rw-r--r--|12|1|2004-03-01 00:00:00|", 2},
        // Twelve-hour times.
        {0, "-rw-r--r-- 1 owner group 12 Mar 15 10:30pm a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 22:30:00|", 2},
        {0, "-rw-r--r-- 1 owner group 12 Mar 15 12:05AM a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 00:05:00|", 2},
        {0, "-rw-r--r-- 1 owner group 12 Mar 15 12:05pm a.txt",
         "2|a.txt|-rw-r--r--|12|1|2026-03-15 12:05:00|", 2},
        // Months that cannot be read leave the time invalid, the entry is still listed.
        {0, "-rw-r--r-- 1 owner group 12 ??? 15 10:30 a.txt", "2|a.txt|-rw-r--r--|12|1|invalid|",
         2},
        {0, "-rw-r--r-- 1 owner group 12 Foo 15 10:30 a.txt", "2|a.txt|-rw-r--r--|12|1|invalid|",
         2},
        // Sizes: 64-bit, and 32-bit sizes that a server printed as negative.
        {0, "-rw-r--r-- 1 0 0 5000000000 Mar 15 10:30 big.iso",
         "2|big.iso|-rw-r--r--|5000000000|1|2026-03-15 10:30:00|", 2},
        {0, "-rw-r--r-- 1 0 0 -1294967296 Mar 15 10:30 big.iso",
         "2|big.iso|-rw-r--r--|3000000000|1|2026-03-15 10:30:00|", 2},
        {0, "crw-r--r-- 1 0 0 12 Mar 15 10:30 tty", "0|tty|crw-r--r--|12|1|2026-03-15 10:30:00|",
         2},
        // Lines that give nothing.
        {0, "total 12", "", 0},
        {2, "-rw-r--r-- 1 owner group 12 Mar 15 25:30 a.txt", "", 2},
        {2, "-rw-r--r-- 1 owner group 12 Mar 32 10:30 a.txt", "", 2},
        {2, "-rw-r--r-- 1 owner group 12 Mar 15 10:30 ", "", 2},
        {2, "-rw-r--r-- 1 owner group 12 Mar 15 10:30 /", "", 2},
        {2, "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 .", "", 2},
        {2, "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 ..", "", 2},
        {2, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 ../../etc/passwd", "", 2},
        // A '\' reads as '/' once the name joins the folder's address.
        {2, "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 \\..", "", 2},
        {2, "drwxr-xr-x 2 0 0 4096 Dec 12 10:16 x\\..\\..\\..\\etc", "", 2},
        {2, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a\tb", "", 2},
        {2, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a\rb", "", 2},
        {2, std::string("-rw-r--r-- 1 0 0 12 Mar 15 10:30 a\0b", 36), "", 2},
        {2, "-rw-r--r-- 1 0 0", "", 2},
        {2, "", "", 2},
        {2, "01-15-04  10:30AM 12 a.txt", "", 2},
    });
}

TEST(ParseListingLine, SizeFirstAndReportLines) {
    ExpectLines({
        {0, "1234 Jan 12, 2004 10:30 a.txt", "2|a.txt||1234|0|2004-01-12 10:30:00|", 7},
        {0, "0 JANUARY 12, 2004 10:30 my*dir/", "1|mydir||0|0|2004-01-12 10:30:00|", 7},
        {7, "12 Xyz 12, 2004 10:30 a", "2|a||12|0|2004-01-12 10:30:00|", 7},
        {7, "12 Jan 32, 2004 10:30 a", "", 7},
        {7, "12 Jan 12, 2004 10:60 a", "", 7},
        {8, "a.txt file 1234 03/15/04 10:30", "0|a.txt||1234|0|2004-03-15 10:30:00|", 8},
        {8, "a.txt file 1234 03/15/85 10:30", "0|a.txt||1234|0|1985-03-15 10:30:00|", 8},
        {8, "a.txt file 1234 03/15/2004 10:30", "0|a.txt||1234|0|2004-03-15 10:30:00|", 8},
        {8, std::string(101, 'n') + " file 1234 03/15/04 10:30", "", 8},
        {8, "Name Type Size Date", "", 8},
        // Layouts without a line reader take nothing.
        {4, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt", "", 4},
        {5, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt", "", 5},
        {3, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt", "", 3},
    });
}

// Seconds since 1970 after an octal mode (04... is a folder), read as local time.
TEST(ParseListingLine, EpochSecondsLines) {
    testing::CTimeZoneScope zone("CET-1");
    ExpectLines({
        {0, "100644 owner group 1234 1071234567 a.txt",
         "2|a.txt|100644|1234|1|2003-12-12 14:09:00|", 2},
        {0, "040755 owner group 0 1071234567 pub", "1|pub|040755|0|1|2003-12-12 14:09:00|", 2},
        {0, "040755 owner group 0 -1 pub", "", 0},
        {2, "040755 owner group 0 1071234567", "", 2},
    });
}

TEST(DetectListingHeader, NamesTheDataSetAndReportLayouts) {
    const struct {
        std::string line;
        int32_t layout;
    } cases[] = {
        {"Name     VV.MM   Created       Changed      Size  Init   Mod   Id", 4},
        {"Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", 4},
        {"File  Code  EOF  Last Modification  Owner  RWEP\t\r", 5},
        {"Report for: user", 8},
        {"report for: user", 0},
        {"total 12", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectListingHeader(c.line), c.layout) << c.line;
}

struct ListingRun {
    CRecordingListingReceiver receiver;
    explicit ListingRun(std::string_view text, IStopSignal* stop = nullptr) {
        ParseFtpListing(receiver, text, stop, kNow);
    }
};

TEST(ParseFtpListing, TheFirstLineThatALayoutTakesSettlesIt) {
    // Once DOS, a UNIX line gives nothing.
    ListingRun dos("01-15-04  10:30AM 12 a.txt\r\n-rw-r--r-- 1 0 0 12 Mar 15 10:30 b.txt\r\n");
    EXPECT_EQ(dos.receiver.DescribeEntries(),
              std::vector<std::string>{"2|a.txt||12|1|2004-01-15 10:30:00|"});
    EXPECT_EQ(dos.receiver.GetListingFormat(), kFtpListingDos);

    // "total" settles nothing; the first line is kept without its leading blanks.
    ListingRun total("  total 12\n");
    EXPECT_EQ(total.receiver.GetListingFormat(), kFtpListingUnknown);
    EXPECT_EQ(total.receiver.GetFirstLine(), "total 12");
    ListingRun unix("total 12\n-rw-r--r-- 1 0 0 1024 Jan 12 10:30 a.txt\n"
                    "01-15-04  10:30AM 12 b.txt");
    EXPECT_EQ(unix.receiver.DescribeEntries(),
              std::vector<std::string>{"2|a.txt|-rw-r--r--|1024|1|2026-01-12 10:30:00|"});
    EXPECT_EQ(unix.receiver.GetListingFormat(), kFtpListingUnix);

    // A header settles the layout and gives no entry.
    ListingRun report("  Report for: user\r\na.txt file 12 03/15/04 10:30\r\n");
    EXPECT_EQ(report.receiver.GetFirstLine(), "Report for: user");
    EXPECT_EQ(report.receiver.GetListingFormat(), kFtpListingReport);
    EXPECT_EQ(report.receiver.DescribeEntries(),
              std::vector<std::string>{"0|a.txt||12|0|2004-03-15 10:30:00|"});
    ListingRun dataSets("Volume Unit Referred\n-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt\n");
    EXPECT_EQ(dataSets.receiver.GetListingFormat(), kFtpListingDataSets);
    EXPECT_TRUE(dataSets.receiver.GetEntries().empty());

    // The layout belongs to the receiver: a known one is kept and line 0 is read as an entry.
    CRecordingListingReceiver known;
    known.SetListingFormat(kFtpListingUnix);
    ParseFtpListing(known, "-rw-r--r-- 1 0 0 12 Mar 15 10:30 a.txt", nullptr, kNow);
    EXPECT_EQ(known.GetEntries().size(), 1u);
    EXPECT_EQ(known.GetFirstLine(), "");
}

TEST(ParseFtpListing, LineEndsAndOverlongLines) {
    const std::string longName(kMaxFtpListingLineLength, 'x');
    ListingRun run("-rw-r--r-- 1 0 0 1 Mar 15 10:30 a\n"
                   "-rw-r--r-- 1 0 0 2 Mar 15 10:30 b\r\n"
                   "-rw-r--r-- 1 0 0 3 Mar 15 10:30 c\rd\n" // a return inside a line is no end
                   "-rw-r--r-- 1 0 0 4 Mar 15 10:30 " +
                   longName +
                   "\n"
                   "\n"
                   "-rw-r--r-- 1 0 0 5 Mar 15 10:30 e\r");
    std::vector<std::string> names;
    for (const auto& entry : run.receiver.GetEntries())
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "e"}));
    ListingRun empty("");
    EXPECT_TRUE(empty.receiver.GetEntries().empty());
}

using testing::CStopAfter;

TEST(ParseFtpListing, StopsBeforeTheNextLine) {
    const std::string listing = "-rw-r--r-- 1 0 0 1 Mar 15 10:30 a\n"
                                "-rw-r--r-- 1 0 0 2 Mar 15 10:30 b\n";
    CStopAfter atOnce(0);
    EXPECT_TRUE(ListingRun(listing, &atOnce).receiver.GetEntries().empty());
    CStopAfter afterOneLine(1);
    EXPECT_EQ(ListingRun(listing, &afterOneLine).receiver.GetEntries().size(), 1u);
}

// Listings that real servers sent for one folder (tests/net/ftp/data/capture_listings.py made
// them on 2026-12-12 with vsftpd 3.0.3 and pyftpdlib 1.5.7, and a day later with pure-ftpd 1.0.50
// and ProFTPD 1.3.8 as tests/peers/ starts them; the DOS one from a pyftpdlib handler that writes
// the Windows servers' form). The entries without a year are from 2026-12-12.
TEST(ParseFtpListing, RealServerListingsGiveTheFolderEntries) {
    const CDateTime captureDay = CDateTime::FromParts(2026, 12, 12, 17, 25, 0);
    const std::vector<std::string> unixEntries = {
        "2| lead.txt|-rw-r--r--|4|1|2026-12-12 10:16:00|",
        "1|My Folder|drwxr-xr-x|4096|1|2026-12-12 10:16:00|",
        "2|a -> b|-rw-r--r--|3|1|2026-12-12 10:16:00|",
        "2|a.txt|-rw-r--r--|12|1|2004-01-15 00:00:00|",
        "2|big.iso|-rw-r--r--|5000000000|1|2025-06-01 00:00:00|",
        "1|docs|drwxr-xr-x|4096|1|2004-03-03 00:00:00|",
        "3|docs-link|lrwxrwxrwx|4|1|2026-12-12 10:16:00|docs",
        "2|two  blanks.txt|-rw-r--r--|0|1|2026-11-30 23:59:00|",
    };
    std::vector<std::string> withHidden = unixEntries;
    withHidden.insert(withHidden.begin() + 1, "2|.hidden|-rw-r--r--|2|1|2026-12-12 10:16:00|");
    const struct {
        const char* file;
        std::vector<std::string> entries;
        int32_t layout;
    } cases[] = {
        {"listing_vsftpd.txt", unixEntries, kFtpListingUnix},
        {"listing_pure_ftpd.txt", unixEntries, kFtpListingUnix},
        {"listing_proftpd.txt", unixEntries, kFtpListingUnix},
        {"listing_pyftpdlib.txt", withHidden, kFtpListingUnix},
        {"listing_pyftpdlib_dos.txt",
         {
             "2| lead.txt||4|1|2026-12-12 10:16:00|",
             "2|.hidden||2|1|2026-12-12 10:16:00|",
             "1|My Folder||0|1|2026-12-12 10:16:00|",
             "2|a -> b||3|1|2026-12-12 10:16:00|",
             "2|a.txt||12|1|2004-01-15 10:30:00|",
             "2|big.iso||5000000000|1|2025-06-01 08:00:00|",
             "1|docs||0|1|2004-03-03 00:00:00|",
             "1|docs-link||0|1|2026-12-12 10:16:00|",
             "2|two  blanks.txt||0|1|2026-11-30 23:59:00|",
         },
         kFtpListingDos},
    };
    for (const auto& c : cases) {
        const std::string text = testing::ReadTestFile(std::string("tests/net/ftp/data/") + c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        CRecordingListingReceiver receiver;
        ParseFtpListing(receiver, text, nullptr, captureDay);
        EXPECT_EQ(receiver.DescribeEntries(), c.entries) << c.file;
        EXPECT_EQ(receiver.GetListingFormat(), c.layout) << c.file;
    }
}

TEST(ParseDosDateTime, ReadsOnlyTwoDigitFields) {
    const struct {
        std::string text;
        std::string time; // empty when refused
    } cases[] = {
        {"01-15-04 10:30AM", "2004-01-15 10:30:00"},
        {"12-31-49 11:59PM", "2049-12-31 23:59:00"},
        {"01-01-50 12:00PM", "1950-01-01 12:00:00"},
        {"01-15-04\t\t10:30AM", "2004-01-15 10:30:00"},
        {"01-15-04 10:30pm", ""},
        {"1-15-04 10:30AM", ""},
        {"01-15-04 10:30AMPM", ""},
        {"01-15-04 10-30AM", ""},
        {"01-15-04 10:30", ""},
        {"01-15-04           10:30AM", ""}, // more than 20 characters
        {"", ""},
    };
    for (const auto& c : cases) {
        CDateTime time = CDateTime::FromParts(2000, 1, 1, 0, 0, 0);
        const bool read = ParseDosDateTime(c.text, time);
        EXPECT_EQ(read, !c.time.empty()) << c.text;
        if (read) {
            EXPECT_EQ(time.Format("%Y-%m-%d %H:%M:%S"), c.time) << c.text;
        }
    }
}

} // namespace
} // namespace tollaven
