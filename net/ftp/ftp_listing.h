#pragma once
// FTP folder listings (the text a server sends for LIST) read into entries: which layout the
// server writes is found from the listing itself, then each line of that layout becomes one
// folder, file or link entry for the receiver. Lines that no layout takes are skipped; a hostile
// listing gives no entry for its bad lines and never reads past its text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/stop_signal.h"
#include "net/ftp/ftp_listing_receiver.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// No listing line is this long; a longer one is skipped without being read, so that a line cannot
// make the parser try its many layouts over megabytes.
constexpr size_t kMaxFtpListingLineLength = 8192;

// Reads every line of `text` into the receiver: lines end at a line feed, and a return before it
// (or at the end of the text) is dropped. While the receiver's layout is not known, the first
// line, leading blanks removed, becomes its first-line text and may settle the layout as a header
// (DetectListingHeader); every other line goes to ParseListingLine. `stop` (may be null) is asked
// first and before each line. `now` is local time, the moment that dates written without a year
// are read against.
void ParseFtpListing(IFtpListingReceiver& receiver, std::string_view text, IStopSignal* stop,
                     const CDateTime& now = CDateTime::NowLocal());

// The layout that a header line names: kFtpListingDataSets, kFtpListingFileCodes or
// kFtpListingReport; 0 for any other line.
int32_t DetectListingHeader(std::string_view line);

// Reads one line in the receiver's layout; while that is not known, the DOS, UNIX, size-first
// and report readers are tried in turn and the first that takes the line settles the layout.
// True when the line gave an entry.
bool ParseListingLine(IFtpListingReceiver& receiver, std::string_view line, const CDateTime& now);

// The readers of one layout each; true when the line gave an entry.
bool ParseDosListingLine(IFtpListingReceiver& receiver, std::string_view line);
bool ParseUnixListingLine(IFtpListingReceiver& receiver, std::string_view line,
                          const CDateTime& now);
bool ParseLayout7ListingLine(IFtpListingReceiver& receiver, std::string_view line);
bool ParseReportListingLine(IFtpListingReceiver& receiver, std::string_view line);

// "MM-DD-YY HH:MMAM" (or PM; every number two digits, at most 20 characters) as local time; a
// year below 50 is 20YY, others 19YY, and a month outside 1..12 reads as January. False when the
// text is not in that form or names a date that does not exist.
bool ParseDosDateTime(std::string_view text, CDateTime& time);

} // namespace tollaven
