// Reading the node records of the queue file. Trees may be deep (a crafted file can nest a node
// per record), so the reader does not recurse, and it checks every child count against what is
// left before it makes anything.
#include "links/queue/link_item_record.h"

#include <bit>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "links/tree/link_stats.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

// The smallest record: the fixed fields and nine empty strings.
constexpr size_t kMinRecordBytes = kRecordHeadBytes + 9 + kRecordTailBytes;
// The most bytes the files of one stored tree may add up to (8 PiB). Trees sum their sizes
// up to every ancestor, and a crafted file could otherwise make those sums overflow.
constexpr int64_t kMaxTreeBytes = int64_t{1} << 53;

// Little-endian fields of a block that was read at once.
class CFieldBlock {
public:
    explicit CFieldBlock(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint32_t UInt32() { return static_cast<uint32_t>(Next(4)); }
    int32_t Int32() { return static_cast<int32_t>(UInt32()); }
    int64_t Int64() { return static_cast<int64_t>(Next(8)); }

private:
    uint64_t Next(size_t size) {
        uint64_t value = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, m_bytes.data() + m_at, size);
        } else {
            for (size_t i = 0; i < size; ++i)
                value |= static_cast<uint64_t>(m_bytes[m_at + i]) << (8 * i);
        }
        m_at += size;
        return value;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

[[noreturn]] void Refuse(const char* check) {
    throw CArchiveException(EArchiveError::kBadFormat, std::string("link node record: ") + check);
}

void CheckRange(int32_t value, int32_t count, const char* check) {
    if (value < 0 || value >= count)
        Refuse(check);
}

} // namespace

void CLinkItem::Serialize(CArchiveWriter* storing, CArchiveReader* loading) {
    if (storing != nullptr)
        WriteRecord(*storing);
    else if (loading != nullptr)
        ReadRecord(*loading);
}

void CLinkItem::ReadRecordFields(CArchiveReader& archive, CRecord& record) {
    // The fixed fields before and after the texts are read as one block each: a million records
    // are read twice when a queue is opened.
    CFieldBlock head(archive.ReadBytes(kRecordHeadBytes));
    if (head.Int32() != kRecordVersion)
        Refuse("version");
    record.level = head.Int32();
    record.siteLevel = head.Int32();
    record.sourceColumn = head.Int32();
    record.sourceLine = head.Int32();
    record.flags = head.UInt32();
    record.linkKind = head.Int32();
    record.category = head.Int32();
    record.type = head.Int32();
    record.error = head.Int32();
    record.status = head.Int32();
    record.protocol = head.Int32();
    CheckRange(record.linkKind, kLinkKindCount, "link kind");
    CheckRange(record.category, kLinkCategoryCount, "category");
    CheckRange(record.type, kLinkTypeCount, "type");
    CheckRange(record.status, kLinkStatusCount, "status");
    CheckRange(record.protocol, kLinkProtocolCount, "protocol");
    for (std::string_view& text : record.texts)
        text = archive.ReadStringView();
    CFieldBlock tail(archive.ReadBytes(kRecordTailBytes));
    record.sizes[0] = tail.Int64();
    record.sizes[1] = tail.Int64();
    record.dateStatus = tail.Int32();
    record.dateBits[0] = tail.UInt32();
    record.dateBits[1] = tail.UInt32();
    record.childCount = tail.Int32();
    if (record.childCount < 0)
        Refuse("child count");
}

// The whole tree is checked first, on a copy of the reader, and only then read again into
// nodes: a bad record leaves nothing made, and no record is held in memory beside its node
// (a million records held at once cost more than the nodes they became).
void CLinkItem::ReadRecord(CArchiveReader& archive) {
    CArchiveReader check = archive;
    CheckRecords(check);
    BuildFromRecords(archive);
}

void CLinkItem::CheckRecords(CArchiveReader& archive) {
    int64_t treeBytes[2] = {0, 0};
    // Records come in file order (each node before its children). Every announced record must
    // fit in what is left before one more is read, so a small file cannot announce a tree
    // that it would take long to find missing.
    std::vector<int32_t> left;
    uint64_t announced = 0;
    CRecord record;
    do {
        if (!left.empty()) {
            --left.back();
            --announced;
        }
        ReadRecordFields(archive, record);
        for (int which = 0; which < 2; ++which) {
            const int64_t size = record.sizes[which];
            if (size > kMaxTreeBytes - treeBytes[which])
                Refuse("sizes");
            treeBytes[which] += size > 0 ? size : 0;
        }
        if (record.childCount > 0) {
            announced += static_cast<uint64_t>(record.childCount);
            archive.CheckCountFits(announced, kMinRecordBytes);
            left.push_back(record.childCount);
        }
        while (!left.empty() && left.back() == 0)
            left.pop_back();
    } while (!left.empty());
}

void CLinkItem::BuildFromRecords(CArchiveReader& archive) {
    // The nodes whose children are still being read, with the children read so far. Children
    // are attached when the last of them is whole, so every subtree is whole before it is
    // attached and no attach walks up a long chain of ancestors.
    struct CFrame {
        CLinkItem* node;
        CDataItemArray children;
        int32_t left;
    };
    std::vector<CFrame> stack;
    CRecord record;
    // Every node of the tree is of this node's job.
    const CLocalFileNamer namer(m_siteItem);
    auto readNode = [&](CLinkItem* node) {
        ReadRecordFields(archive, record);
        node->ApplyRecord(record, namer);
        if (record.childCount > 0) {
            stack.push_back({node, {}, record.childCount});
            stack.back().children.reserve(static_cast<size_t>(record.childCount));
        }
    };
    readNode(this);
    while (!stack.empty()) {
        CFrame& top = stack.back();
        if (top.left == 0) {
            top.node->AddChildren(top.children.data(), static_cast<int32_t>(top.children.size()));
            for (CBaseDataItem* child : top.children)
                child->Release();
            stack.pop_back();
            continue;
        }
        --top.left;
        CLinkItem* child = Create();
        top.children.push_back(child);
        readNode(child);
    }
}

void CLinkItem::ApplyRecord(const CRecord& record, const CLocalFileNamer& namer) {
    CScopedLock lock(GetDataItemLock());
    // A node made for the load is in no statistics record yet, and unchecked: the steps for
    // those are taken only when needed.
    const bool counted = !m_statsList.empty();
    if (counted)
        CountInto(false);
    m_level = record.level;
    m_siteLevel = record.siteLevel;
    m_sourceColumn = record.sourceColumn;
    m_sourceLine = record.sourceLine;
    m_linkKind = record.linkKind;
    m_category = record.category;
    m_type = record.type;
    m_error = record.error;
    // Work that was interrupted is resumed.
    m_status = record.status <= kLinkStatusParsing ? kLinkStatusWaiting : record.status;
    m_protocol = record.protocol;
    std::string* texts[] = {&m_name, &m_url,      &m_localPath, &m_tagMarkup, &m_uri,
                            &m_note, &m_referrer, &m_fragment,  &m_postData};
    for (size_t i = 0; i < 9; ++i)
        texts[i]->assign(record.texts[i]);
    // The stored file of an address is where a resumed fetch writes the server's bytes: one
    // outside the job's folders (a crafted file) is dropped, and the node is named afresh when
    // it is registered, as a new one is.
    if (!m_url.empty() && !m_localPath.empty() && !namer.HoldsStoredPath(m_localPath))
        m_localPath.clear();
    // The check mark goes last, so that an attached node carries its loaded sizes up. The
    // stamp is touched with the sizes, under the same hold of the lock as the rest.
    if (IsChecked())
        SetChecked(false);
    SetSizesAndTriple({record.sizes[0], record.sizes[1]},
                      {static_cast<int32_t>(record.dateBits[0]),
                       static_cast<int32_t>(record.dateBits[1]), record.dateStatus});
    // A loaded node is always heard by its observers. A transient flag from a crafted file
    // would tell the project that the node is leaving when it is not.
    const uint32_t stored = record.flags & ~(kDataItemChecked | kLinkItemTransientFlags);
    ChangeFlags(stored | kDataItemNotify, ~stored & ~kDataItemNotify);
    if ((record.flags & kDataItemChecked) != 0)
        SetChecked(true);
    if (counted)
        CountInto(true);
}

} // namespace tollaven
