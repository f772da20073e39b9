// The program's own settings rows, by group, in registration order. Later components add their
// rows at start-up (RegisterIntSetting, RegisterStringSetting, RegisterRows).
#include "core/settings_rows.h"

namespace tollaven {
namespace {

// In these tables a row pairs a path with an id, a value kind and a value: kPropInt rows have
// their number in the fourth place and nullptr in the fifth, kPropText rows have 0 and then a
// string. No id appears twice across the four tables, so a new row needs one that none of them
// uses. The path does not tell the id range: "Layout/Last Settings Path" has 0x5018, among the
// Misc ids.
constexpr CSettingsRow kMiscLayoutRows[] = {
    {"Misc/Default Tab Size", 0x5014, kPropInt, 4, nullptr},
    {"Misc/Show Line Numbers", 0x5015, kPropInt, 1, nullptr},
    {"Misc/Last Opened Folder", 0x500E, kPropText, 0, ""},
    {"Misc/Enable Generic URLs", 0x5019, kPropInt, 1, nullptr},
    {"Misc/Run On Windows Startup", 0x501B, kPropInt, 0, nullptr},
    {"Misc/First Launch", 0x501E, kPropInt, 0, nullptr},
    {"Misc/Max History Size", 0x501F, kPropInt, 50, nullptr},
    {"Misc/Max MRU Size", 0x5020, kPropInt, 10, nullptr},
    {"Misc/Fit Image", 0x502F, kPropInt, 2, nullptr},
    {"Misc/Enable Popup Tips", 0x5032, kPropInt, 1, nullptr},
    {"Layout/Main Frame", 0x5100, kPropText, 0, ""},
    {"Layout/Child Frame", 0x5101, kPropText, 0, ""},
    {"Layout/Program Start Event", 0x5102, kPropInt, 0, nullptr},
    {"Layout/Program Exit Event", 0x5103, kPropInt, 0, nullptr},
    {"Layout/Last Settings Path", 0x5018, kPropText, 0, ""},
};

// "Logs/Log Details" has 0x700E, next to the connection ids and away from 0x5016 and 0x5017, so a
// row's group follows from its table and not from the leading digits of its id.
constexpr CSettingsRow kLogRows[] = {
    {"Logs/Log Levels", 0x5016, kPropInt, 0, nullptr},
    {"Logs/Max Log Lines", 0x5017, kPropInt, 2000, nullptr},
    {"Logs/Log Details", 0x700E, kPropInt, 0, nullptr},
};

// One group covers five path prefixes here. Rows are not sorted by id: 0x700A stands before
// 0x7008, and 0x600C is a Connections row amid the Proxy ids, so search all the tables before
// choosing a free id. Sorting them would change the registration order. The numbers carry no unit:
// two timeouts stand at 1000 and 120, so check how a setting is used before changing its value.
constexpr CSettingsRow kTransferRows[] = {
    {"Transfer Manager/Max Threads", 0x7002, kPropInt, 10, nullptr},
    {"Transfer Manager/Timeout Threading", 0x7005, kPropInt, 10000, nullptr},
    {"HTTP/Version", 0x5200, kPropInt, 1, nullptr},
    {"HTTP/Enable Connection", 0x5201, kPropInt, 1, nullptr},
    {"HTTP/Connection", 0x5202, kPropInt, 0, nullptr},
    {"HTTP/Enable User-Agent", 0x5203, kPropInt, 1, nullptr},
    {"HTTP/User-Agent", 0x5204, kPropText, 0,
     "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)"},
    {"HTTP/Enable Referrer", 0x5205, kPropInt, 1, nullptr},
    {"HTTP/Enable Cookies", 0x5206, kPropInt, 1, nullptr},
    {"HTTP/Enable Accept", 0x5207, kPropInt, 1, nullptr},
    {"HTTP/Enable Pragma No Cache", 0x5208, kPropInt, 1, nullptr},
    {"HTTP/Enable Basic authentication", 0x5209, kPropInt, 1, nullptr},
    {"HTTP/Enable NTLM authentication", 0x520A, kPropInt, 1, nullptr},
    {"HTTP/Enable Negotiate authentication", 0x520B, kPropInt, 1, nullptr},
    {"FTP/Data Connection Type", 0x5300, kPropInt, 1, nullptr},
    {"FTP/Clear Control Connection", 0x5301, kPropInt, 0, nullptr},
    {"FTP/Clear DTP", 0x5302, kPropInt, 0, nullptr},
    {"Proxy/All", 0x6000, kPropText, 0, ""},
    {"Proxy/HTTP", 0x6002, kPropText, 0, ""},
    {"Proxy/HTTP enabled", 0x6003, kPropInt, 0, nullptr},
    {"Proxy/HTTPS", 0x6004, kPropText, 0, ""},
    {"Proxy/HTTPS enabled", 0x6005, kPropInt, 0, nullptr},
    {"Proxy/FTP", 0x6006, kPropText, 0, ""},
    {"Proxy/FTP enabled", 0x6007, kPropInt, 0, nullptr},
    {"Proxy/Skip List enabled", 0x600D, kPropInt, 0, nullptr},
    {"Proxy/Skip List", 0x600E, kPropText, 0, ""},
    {"Proxy/Skip Local enabled", 0x600F, kPropInt, 1, nullptr},
    {"Connections/Max Connects", 0x7000, kPropInt, 10, nullptr},
    {"Connections/Max Connects Per Site", 0x7001, kPropInt, 4, nullptr},
    {"Connections/Timeout Finished", 0x7004, kPropInt, 1000, nullptr},
    {"Connections/Session Idle Time", 0x7007, kPropInt, 60000, nullptr},
    {"Connections/Connection Delay", 0x700A, kPropInt, 10, nullptr},
    {"Connections/Connection Retries", 0x7008, kPropInt, 5, nullptr},
    {"Connections/Transfer Retries", 0x7009, kPropInt, 10, nullptr},
    {"Connections/Connection Timeout", 0x7006, kPropInt, 120, nullptr},
    {"Connections/Anonymous Password", 0x600C, kPropText, 0, "plomb@"},
    {"Connections/SSL-TLS Version", 0x700C, kPropInt, 1, nullptr},
    {"Connections/Reuse SSL session", 0x700D, kPropInt, 1, nullptr},
};

// Colours are text rows, '#' and six hex digits, while the styles beside them are ints. The ids
// run from 0x5021 to 0x502E without 0x5025, and the next one, 0x502F, is already taken by
// "Misc/Fit Image".
constexpr CSettingsRow kThumbnailRows[] = {
    {"Thumbnails/Width", 0x5021, kPropInt, 100, nullptr},
    {"Thumbnails/Height", 0x5022, kPropInt, 100, nullptr},
    {"Thumbnails/Border Width", 0x5023, kPropInt, 10, nullptr},
    {"Thumbnails/Border Height", 0x5024, kPropInt, 10, nullptr},
    {"Thumbnails/System Icon", 0x5026, kPropInt, 1, nullptr},
    {"Thumbnails/System Icon In Thumb", 0x5027, kPropInt, 1, nullptr},
    {"Thumbnails/State Icon", 0x5028, kPropInt, 0, nullptr},
    {"Thumbnails/Border Style", 0x5029, kPropInt, 0, nullptr},
    {"Thumbnails/Border Color", 0x502A, kPropText, 0, "#000080"},
    {"Thumbnails/Fill Style", 0x502B, kPropInt, 0, nullptr},
    {"Thumbnails/Fill Color", 0x502C, kPropText, 0, "#FFFFFF"},
    {"Thumbnails/Show Name", 0x502D, kPropInt, 1, nullptr},
    {"Thumbnails/Show Info", 0x502E, kPropInt, 1, nullptr},
};

} // namespace

// The spans view constexpr arrays with static storage, so they stay valid for the whole run and
// need no copy. Their length comes from the array type: a new row needs no count changed, but a
// new group needs both a table and a case here.
std::span<const CSettingsRow> GetSettingsGroupRows(ESettingsGroup group) {
    switch (group) {
    case kSettingsGroupMiscLayout:
        return kMiscLayoutRows;
    case kSettingsGroupLogs:
        return kLogRows;
    case kSettingsGroupTransfer:
        return kTransferRows;
    case kSettingsGroupThumbnails:
        return kThumbnailRows;
    default:
        // A group value without a case gives an empty span, so a loop over the result simply does
        // nothing.
        return {};
    }
}

} // namespace tollaven
