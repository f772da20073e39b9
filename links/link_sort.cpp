/*
 * Orders link nodes by one column. Each node is first turned into a key holding copies of the
 * values its column needs, and one comparison then serves every column. The sort takes all its
 * keys under a single hold of the item lock and compares them after releasing it, so changes to
 * the nodes meanwhile cannot upset the order.
 */
#include "links/link_sort.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/url/link_tag_table.h"
#include "core/url/link_type.h"
#include "links/link_item.h"
#include "links/link_item_texts.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// What one node is sorted by. Fields a column does not use stay 0 or empty, so one
// lexicographic compare serves every column.
struct CSortKey {
    CLinkItem* item = nullptr; // set by the sort only
    int32_t group = 0;         // 0 folders and FTP listings, 1 the rest
    int64_t first = 0;
    int64_t second = 0;
    double date = 0.0;
    std::string text;
    int32_t occurrence = 0;
    uint32_t id = 0;
};

// Callers hold the item lock.
CSortKey MakeSortKey(const CLinkItem& item, int column) {
    CSortKey key;
    key.occurrence = item.GetOccurrence();
    key.id = item.GetId();
    const int32_t type = item.GetType();
    // The index and order columns keep group 0 for every node, so folders mix with the rest there.
    if (column != kLinkColumnIndex && column != kLinkColumnOrder)
        key.group = type == kLinkTypeFtpList || type == kLinkTypeLocalFolder ? 0 : 1;
    switch (column) {
    case kLinkColumnName:
        key.text = item.GetDisplayText();
        break;
    case kLinkColumnAddress:
        key.text = item.GetAddress();
        break;
    case kLinkColumnReferrer:
        key.text = item.GetReferrer();
        break;
    case kLinkColumnIndex:
        key.first = item.GetIndexInParent();
        key.second = item.GetOrderNumber();
        break;
    case kLinkColumnOrder:
        key.first = item.GetOrderNumber();
        break;
    case kLinkColumnSize:
        key.first = item.GetSize(0);
        break;
    case kLinkColumnDate: {
        // Valid dates first, by value; dates that are not valid are all alike.
        const CDateTime date = item.GetDate();
        key.first = date.IsValid() ? 0 : 1;
        key.date = date.IsValid() ? date.GetDays() : 0.0;
        break;
    }
    case kLinkColumnKind:
        key.text = ToAsciiLower(GetLinkTagLabel(item.GetLinkKind()));
        break;
    case kLinkColumnType:
        key.first = type;
        break;
    case kLinkColumnNote:
        key.text = item.GetNote();
        break;
    case kLinkColumnResult:
        key.text = item.GetResultText();
        break;
    // An unknown column still gives a steady order: group, then occurrence, then id.
    default:
        break;
    }
    return key;
}

// Compares instead of subtracting, since a difference of two large 64-bit values could overflow.
template <typename T>
int CompareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The first field that differs decides. Texts compare byte by byte, so "Z" (90) comes before "a"
// (97) unless the key was lower-cased. Occurrence and id settle ties, which matters because
// std::sort does not keep equal elements in their former order.
int CompareKeys(const CSortKey& a, const CSortKey& b) {
    if (int c = CompareValues(a.group, b.group))
        return c;
    if (int c = CompareValues(a.first, b.first))
        return c;
    if (int c = CompareValues(a.second, b.second))
        return c;
    if (int c = CompareValues(a.date, b.date))
        return c;
    if (int c = a.text.compare(b.text))
        return c;
    if (int c = CompareValues(a.occurrence, b.occurrence))
        return c;
    return CompareValues(a.id, b.id);
}

} // namespace

// Ascending order only; one hold of the lock covers both keys, so they describe the same moment.
int CompareLinkItems(const CLinkItem& a, const CLinkItem& b, int column) {
    CScopedLock lock(GetDataItemLock());
    return CompareKeys(MakeSortKey(a, column), MakeSortKey(b, column));
}

void SortLinkItems(std::span<CLinkItem*> items, int column, int direction) {
    std::vector<CSortKey> keys;
    keys.reserve(items.size());
    {
        CScopedLock lock(GetDataItemLock());
        for (CLinkItem* item : items) {
            keys.push_back(MakeSortKey(*item, column));
            keys.back().item = item;
        }
    }
    // Pointers are sorted so that the keys and their strings stay put; `keys` must not grow from
    // here on, or the pointers would dangle.
    std::vector<const CSortKey*> order;
    order.reserve(keys.size());
    for (const CSortKey& key : keys)
        order.push_back(&key);
    // Zero counts as ascending. Descending swaps the arguments, which reverses the whole key:
    // folders and FTP listings then come last, and invalid dates come ahead of valid ones within
    // their group.
    if (direction >= 0)
        std::sort(order.begin(), order.end(),
                  [](const CSortKey* a, const CSortKey* b) { return CompareKeys(*a, *b) < 0; });
    else
        std::sort(order.begin(), order.end(),
                  [](const CSortKey* a, const CSortKey* b) { return CompareKeys(*b, *a) < 0; });
    // Overwriting `items` in place loses nothing, as each key holds its own copy of the node
    // pointer.
    for (size_t i = 0; i < order.size(); ++i)
        items[i] = order[i]->item;
}

} // namespace tollaven
