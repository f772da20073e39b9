#pragma once
// What the link list and link tree show of a node: the text of each column, the state icon, the
// progress, and the text and icon of a transfer task's state. Each reads the node's fields under
// the item lock in one go and changes nothing.

#include <cstdint>
#include <string>

namespace tollaven {

class CLinkItem;

// The columns of the link views; the numbers are those of the stored column layouts.
enum ELinkColumn : int {
    kLinkColumnName = 0,
    kLinkColumnAddress = 1,
    kLinkColumnReferrer = 2,
    kLinkColumnIndex = 3, // place in the parent's children
    kLinkColumnOrder = 4, // place in the walk's numbering
    kLinkColumnSize = 5,
    kLinkColumnDate = 6,
    kLinkColumnKind = 7, // the markup that carried the link
    kLinkColumnType = 8,
    kLinkColumnNote = 9,
    kLinkColumnResult = 10,
};

// The column's text; empty for a column not listed above. `withOccurrence` shows a duplicate's
// name with its occurrence.
std::string GetLinkItemColumnText(const CLinkItem& item, int column, bool withOccurrence);

// The index of the node's picture in the views' state image list. With `plainIcons` folders,
// link lists and fetched HTML pages show the pictures of their status only.
int32_t GetLinkItemIcon(const CLinkItem& item, bool plainIcons);

// The text (when `text` is given) and the icon of a transfer task's state; `result` is the
// task's result code and `kind` its operation (1 download, 2 upload, 6 file information,
// 8 listing).
int32_t GetTaskStateText(int32_t state, int32_t result, int32_t kind, std::string* text);

// How much of the node is done, in percent; -1 when that cannot be known.
double GetProgress(const CLinkItem& item);

} // namespace tollaven
