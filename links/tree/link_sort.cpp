#include "links/tree/link_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/url/link_tag_table.h"
#include "core/url/link_type.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// The keys of one node, taken under the item lock. Columns that sort by numbers and columns
// that sort by texts have keys of their own, kept small because the sort moves them.
struct CNumberKey {
    int64_t first = 0;
    int64_t second = 0;
    uint64_t tie = 0;   // occurrence, then id
    uint32_t group = 0; // 0 folders and FTP listings, 1 the rest
    uint32_t index = 0; // in the array being sorted
};

struct CTextKey {
    std::string text;
    uint64_t tie = 0;
    uint32_t group = 0;
    uint32_t index = 0;
};

bool IsTextColumn(int column) {
    switch (column) {
    case kLinkColumnName:
    case kLinkColumnAddress:
    case kLinkColumnReferrer:
    case kLinkColumnKind:
    case kLinkColumnNote:
    case kLinkColumnResult:
        return true;
    default:
        return false;
    }
}

// A double as an integer of the same order (negative values have their bits turned over, the
// others their sign bit set; then the unsigned order is made a signed one).
int64_t OrderedBitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
    return static_cast<int64_t>(bits ^ (uint64_t{1} << 63));
}

// Callers hold the item lock (as for the two below).
template <typename Key>
void TakeCommonKeys(const CLinkItem& item, int column, Key& key) {
    // Occurrences are 1 or more, so their bits order as their values.
    key.tie = uint64_t{static_cast<uint32_t>(item.GetOccurrence())} << 32 | item.GetId();
    if (column != kLinkColumnIndex && column != kLinkColumnOrder) {
        const int32_t type = item.GetType();
        key.group = type == kLinkTypeFtpList || type == kLinkTypeLocalFolder ? 0 : 1;
    }
}

CNumberKey TakeNumberKey(const CLinkItem& item, int column) {
    CNumberKey key;
    TakeCommonKeys(item, column, key);
    switch (column) {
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
        key.second = date.IsValid() ? OrderedBitsOf(date.GetDays()) : 0;
        break;
    }
    case kLinkColumnType:
        key.first = item.GetType();
        break;
    default:
        break;
    }
    return key;
}

CTextKey TakeTextKey(const CLinkItem& item, int column) {
    CTextKey key;
    TakeCommonKeys(item, column, key);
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
    case kLinkColumnKind:
        key.text = ToAsciiLower(GetLinkTagLabel(item.GetLinkKind()));
        break;
    case kLinkColumnNote:
        key.text = item.GetNote();
        break;
    default:
        key.text = item.GetResultText();
        break;
    }
    return key;
}

// Within one group; folders and FTP listings are set apart before the sort. The number compare
// runs some million times a sort, so it is kept out of a call.
[[gnu::always_inline]] inline bool IsLessInGroup(const CNumberKey& a, const CNumberKey& b) {
    return std::tie(a.first, a.second, a.tie) < std::tie(b.first, b.second, b.tie);
}

bool IsLessInGroup(const CTextKey& a, const CTextKey& b) {
    if (int c = a.text.compare(b.text))
        return c < 0;
    return a.tie < b.tie;
}

template <typename Key>
bool IsLess(const Key& a, const Key& b) {
    return a.group != b.group ? a.group < b.group : IsLessInGroup(a, b);
}

template <typename Key, typename Take>
void SortByKeys(std::span<CLinkItem*> items, int column, int direction, Take take) {
    std::vector<Key> keys;
    keys.reserve(items.size());
    {
        CScopedLock lock(GetDataItemLock());
        for (size_t i = 0; i < items.size(); ++i) {
            keys.push_back(take(*items[i], column));
            keys.back().index = static_cast<uint32_t>(i);
        }
    }
    // The groups first, in the order of the direction, then each group on its own.
    const uint32_t leadingGroup = direction >= 0 ? 0 : 1;
    const auto middle = std::partition(keys.begin(), keys.end(), [leadingGroup](const Key& key) {
        return key.group == leadingGroup;
    });
    for (const auto& [from, to] :
         {std::pair(keys.begin(), middle), std::pair(middle, keys.end())}) {
        if (direction >= 0)
            std::sort(from, to, [](const Key& a, const Key& b) { return IsLessInGroup(a, b); });
        else
            std::sort(from, to, [](const Key& a, const Key& b) { return IsLessInGroup(b, a); });
    }
    std::vector<CLinkItem*> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(items[key.index]);
    std::copy(sorted.begin(), sorted.end(), items.begin());
}

template <typename Key>
int CompareByKeys(const Key& a, const Key& b) {
    return IsLess(a, b) ? -1 : (IsLess(b, a) ? 1 : 0);
}

} // namespace

int CompareLinkItems(const CLinkItem& a, const CLinkItem& b, int column) {
    CScopedLock lock(GetDataItemLock());
    if (IsTextColumn(column))
        return CompareByKeys(TakeTextKey(a, column), TakeTextKey(b, column));
    return CompareByKeys(TakeNumberKey(a, column), TakeNumberKey(b, column));
}

void SortLinkItems(std::span<CLinkItem*> items, int column, int direction) {
    if (IsTextColumn(column))
        SortByKeys<CTextKey>(items, column, direction, TakeTextKey);
    else
        SortByKeys<CNumberKey>(items, column, direction, TakeNumberKey);
}

} // namespace tollaven
