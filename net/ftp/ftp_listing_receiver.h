#pragma once
// What a parsed FTP folder listing hands on: one call per entry, to an object of the caller that
// also keeps the listing's layout and first line. The site walker's link collector is one.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/date_time.h"

namespace tollaven {

// The layouts a listing can be in. Ids 3 and 6 and the data-set layouts 4 and 5 have no line
// reader: a listing found to be in one of them gives no entries.
enum EFtpListingFormat : int32_t {
    kFtpListingUnknown = 0, // not settled yet: every reader is tried
    kFtpListingDos = 1,     // "01-15-04  10:30AM  <DIR>  name" or a size in place of "<DIR>"
    kFtpListingUnix = 2,    // "-rw-r--r--  1 owner group  12 Jan 15  2004 name" and its variants
    kFtpListingNone3 = 3,
    kFtpListingDataSets = 4,  // header "Name VV.MM ..." or "Volume Unit ..."
    kFtpListingFileCodes = 5, // header "File Code EOF Last Modification Owner RWEP ..."
    kFtpListingNone6 = 6,
    kFtpListingSizeFirst = 7, // "1234 Jan 15, 2004 10:30 name"
    kFtpListingReport = 8,    // header "Report for: ...", then "name type size MM/DD/YY HH:MM"
};

enum EFtpEntryKind : int32_t {
    kFtpEntryUnknown = 0,
    kFtpEntryFolder = 1,
    kFtpEntryFile = 2,
    kFtpEntryLink = 3,
};

class IFtpListingReceiver {
public:
    virtual ~IFtpListingReceiver() = default;

    // One entry of the listing. `attributes` is a UNIX line's permission text ("drwxr-xr-x"),
    // empty from the other layouts; `flag` is 1 from the DOS and UNIX layouts and 0 from the
    // others; `time` is local time as the line wrote it, seconds 0, invalid when the line's date
    // cannot be built (an unknown month). `trailing` holds a link's target ("docs" of
    // "docs-link -> docs") and is empty otherwise.
    virtual void AddEntry(std::string_view name, std::string_view attributes, uint64_t size,
                          int32_t flag, const CDateTime& time, int32_t kind,
                          std::string_view trailing) = 0;

    // The layout found so far (EFtpListingFormat). A new receiver starts at 0 and the parser
    // never sets it back, so one receiver serves one listing.
    int32_t GetListingFormat() const { return m_listingFormat; }
    void SetListingFormat(int32_t format) { m_listingFormat = format; }

    // The listing's first line without its leading blanks.
    const std::string& GetFirstLine() const { return m_firstLine; }
    void SetFirstLine(std::string_view line) { m_firstLine.assign(line); }

private:
    int32_t m_listingFormat = kFtpListingUnknown;
    std::string m_firstLine;
};

} // namespace tollaven
