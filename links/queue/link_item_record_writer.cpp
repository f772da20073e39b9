// Writing the node records of the queue file. Trees may be deep, so the writer does not
// recurse. A large tree is cut into runs of whole subtrees and single records, which several
// threads write side by side into parts of the archive; the caller holds the item lock all the
// while, so nothing changes under them. The bytes are those of one thread writing in order.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "links/queue/link_item_record.h"
#include "links/queue/walk_project_file.h"
#include "links/tree/link_item.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

// The most threads that write one tree, and the fewest nodes worth a thread of their own.
constexpr size_t kMaxWriteThreads = 8;
constexpr size_t kDefaultWriteThreads = 4;
constexpr size_t kDefaultNodesPerThread = 25000;
// Pieces of a tree per thread: enough that the threads' shares come out about even.
constexpr size_t kSegmentsPerThread = 8;

std::atomic<size_t> g_mostWriteThreads{0};
std::atomic<size_t> g_nodesPerWriteThread{kDefaultNodesPerThread};

// Little-endian fields and short texts stored in place, one after another.
class CFieldWriter {
public:
    explicit CFieldWriter(uint8_t* at) : m_at(at) {}

    void Int32(int32_t value) { Put(static_cast<uint32_t>(value)); }
    void UInt32(uint32_t value) { Put(value); }
    void Int64(int64_t value) { Put(static_cast<uint64_t>(value)); }
    // A text of at most CArchiveWriter::kShortStringMax bytes with its one-byte length.
    void ShortText(std::string_view text) {
        *m_at++ = static_cast<uint8_t>(text.size());
        if (!text.empty())
            std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
    }

private:
    template <typename T>
    void Put(T value) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_at, &value, sizeof value);
        } else {
            for (size_t i = 0; i < sizeof value; ++i)
                m_at[i] = static_cast<uint8_t>(value >> (8 * i));
        }
        m_at += sizeof value;
    }

    uint8_t* m_at;
};

// Records gathered in place and handed to the archive in large pieces: an append for each
// record cost more than the record's own bytes.
class CRecordBuffer {
public:
    explicit CRecordBuffer(CArchiveWriter& archive)
        : m_archive(archive), m_bytes(std::make_unique_for_overwrite<uint8_t[]>(kCapacity)) {}

    // Room for `size` bytes, at most kRecordLimit, that the caller fills before the next call.
    uint8_t* Take(size_t size) {
        if (size > kCapacity - m_used)
            Flush();
        uint8_t* room = m_bytes.get() + m_used;
        m_used += size;
        return room;
    }
    // Hands what was gathered to the archive: before the caller writes to it itself, and at
    // the end.
    void Flush() {
        m_archive.WriteBytes(m_bytes.get(), m_used);
        m_used = 0;
    }
    CArchiveWriter& Archive() { return m_archive; }

    // The largest record whose texts all have one-byte lengths.
    static constexpr size_t kRecordLimit =
        kRecordHeadBytes + 9 * (1 + CArchiveWriter::kShortStringMax) + kRecordTailBytes;

private:
    static constexpr size_t kCapacity = 8 * 1024;
    static_assert(kRecordLimit <= kCapacity);

    CArchiveWriter& m_archive;
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_used = 0;
};

void WriteHead(const CLinkRecordFields& record, CFieldWriter& out) {
    for (int32_t value :
         {kRecordVersion, record.level, record.siteLevel, record.sourceColumn, record.sourceLine})
        out.Int32(value);
    out.UInt32(record.flags);
    for (int32_t value : {record.linkKind, record.category, record.type, record.error,
                          record.status, record.protocol})
        out.Int32(value);
}

void WriteTail(const CLinkRecordFields& record, CFieldWriter& out) {
    out.Int64(record.sizes[0]);
    out.Int64(record.sizes[1]);
    out.Int32(record.dateStatus);
    out.UInt32(record.dateBits[0]);
    out.UInt32(record.dateBits[1]);
    out.Int32(record.childCount);
}

void WriteRecordFields(const CLinkRecordFields& record, CRecordBuffer& records) {
    size_t textBytes = 0;
    bool shortTexts = true;
    for (std::string_view text : record.texts) {
        textBytes += 1 + text.size();
        shortTexts = shortTexts && text.size() <= CArchiveWriter::kShortStringMax;
    }
    if (shortTexts) {
        // Nearly every record: its length is known, so it is written in place in one step.
        CFieldWriter out(records.Take(kRecordHeadBytes + textBytes + kRecordTailBytes));
        WriteHead(record, out);
        for (std::string_view text : record.texts)
            out.ShortText(text);
        WriteTail(record, out);
        return;
    }
    // A text needs a longer length prefix: the archive writes the texts.
    CArchiveWriter& archive = records.Archive();
    records.Flush();
    uint8_t head[kRecordHeadBytes];
    CFieldWriter headOut(head);
    WriteHead(record, headOut);
    archive.WriteBytes(head, sizeof head);
    archive.WriteStrings(record.texts);
    uint8_t tail[kRecordTailBytes];
    CFieldWriter tailOut(tail);
    WriteTail(record, tailOut);
    archive.WriteBytes(tail, sizeof tail);
}

// Writes trees in file order (each node before its children) without recursing; kept between
// the trees of one thread, so that its arrays are made once.
class CTreeRecordWriter {
public:
    explicit CTreeRecordWriter(CArchiveWriter& archive) : m_records(archive) {}

    // The record of `node` alone, with its child count: its children follow as pieces of
    // their own.
    void WriteOne(const CLinkItem& node) {
        const size_t start = m_pending.size();
        CLinkItem::CRecord::AppendStoredChildren(node, m_pending);
        const size_t childCount = m_pending.size() - start;
        m_pending.resize(start);
        Write(node, childCount);
    }

    void WriteTree(const CLinkItem& top) {
        WriteNode(top);
        while (!m_frames.empty()) {
            CFrame& frame = m_frames.back();
            if (frame.next == frame.end) {
                // The runs of the children's children ended before this one's.
                m_pending.resize(frame.start);
                m_frames.pop_back();
                continue;
            }
            WriteNode(*m_pending[frame.next++]);
        }
    }

    void Finish() { m_records.Flush(); }

private:
    // A node whose record is written and whose children are not all written yet: where its
    // run of children starts, goes on and ends in m_pending.
    struct CFrame {
        size_t start;
        size_t next;
        size_t end;
    };

    void WriteNode(const CLinkItem& node) {
        const size_t start = m_pending.size();
        CLinkItem::CRecord::AppendStoredChildren(node, m_pending);
        const size_t childCount = m_pending.size() - start;
        Write(node, childCount);
        if (childCount > 0)
            m_frames.push_back({start, start, start + childCount});
    }

    void Write(const CLinkItem& node, size_t childCount) {
        CLinkItem::CRecord::Gather(node, static_cast<int32_t>(childCount), m_record);
        WriteRecordFields(m_record, m_records);
    }

    CRecordBuffer m_records;
    CLinkRecordFields m_record;
    // The children of every open frame, one frame's after another's: one array for the whole
    // tree rather than one per node.
    std::vector<CLinkItem*> m_pending;
    std::vector<CFrame> m_frames;
};

// A stretch of a tree's records in file order: a node's whole subtree, or its record alone
// when its subtree was cut into smaller stretches.
struct CTreeSegment {
    const CLinkItem* node;
    bool wholeSubtree;
    size_t nodes;
};

// Cuts the tree below `top` into stretches of at most `most` nodes, apart from single records.
std::vector<CTreeSegment> SplitTree(const CLinkItem& top, size_t most) {
    std::vector<CTreeSegment> segments;
    std::vector<const CLinkItem*> todo{&top};
    std::vector<CLinkItem*> children;
    while (!todo.empty()) {
        const CLinkItem* node = todo.back();
        todo.pop_back();
        const size_t nodes = static_cast<size_t>(node->GetDescendantCount()) + 1;
        if (nodes <= most) {
            segments.push_back({node, true, nodes});
            continue;
        }
        segments.push_back({node, false, 1});
        children.clear();
        CLinkItem::CRecord::AppendStoredChildren(*node, children);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            todo.push_back(*child);
    }
    return segments;
}

void WriteSegments(std::span<const CTreeSegment> segments, CArchiveWriter& archive) {
    CTreeRecordWriter writer(archive);
    for (const CTreeSegment& segment : segments) {
        if (segment.wholeSubtree)
            writer.WriteTree(*segment.node);
        else
            writer.WriteOne(*segment.node);
    }
    writer.Finish();
}

size_t ChooseWriteThreads(size_t nodes) {
    size_t most = g_mostWriteThreads.load(std::memory_order_relaxed);
    if (most == 0)
        most = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                kDefaultWriteThreads);
    most = std::min(most, kMaxWriteThreads);
    const size_t perThread = std::max<size_t>(g_nodesPerWriteThread, 1);
    return std::clamp<size_t>(nodes / perThread, 1, most);
}

using CPartBounds = std::array<size_t, kMaxWriteThreads + 1>;

// Where each of `threads` parts starts in `segments`: whole segments in order, each part about
// an even share of the nodes.
CPartBounds ShareSegments(std::span<const CTreeSegment> segments, size_t threads) {
    CPartBounds bounds{};
    size_t total = 0;
    for (const CTreeSegment& segment : segments)
        total += segment.nodes;
    size_t part = 1, done = 0;
    for (size_t i = 0; i < segments.size() && part < threads; ++i) {
        done += segments[i].nodes;
        if (done * threads >= total * part)
            bounds[part++] = i + 1;
    }
    for (; part <= threads; ++part)
        bounds[part] = segments.size();
    return bounds;
}

// Runs work(0) ... work(count - 1), all but the first on threads of their own, and returns when
// all have ended; rethrows the first exception any of them threw.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work) {
    std::array<std::exception_ptr, kMaxWriteThreads> failures;
    auto run = [&](size_t which) {
        try {
            work(which);
        } catch (...) {
            failures[which] = std::current_exception();
        }
    };
    {
        std::array<std::jthread, kMaxWriteThreads> helpers;
        std::array<bool, kMaxWriteThreads> started{};
        for (size_t which = 1; which < count; ++which) {
            try {
                helpers[which] = std::jthread(run, which);
                started[which] = true;
            } catch (const std::system_error&) {
                // No thread to be had: the work is done here after the first.
            }
        }
        run(0);
        for (size_t which = 1; which < count; ++which)
            if (!started[which])
                run(which);
        // The helpers join as they go out of scope.
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Writes the tree below `top` as `threads` parts of the archive side by side.
void WriteTreeInParts(const CLinkItem& top, size_t nodes, size_t threads, CArchiveWriter& archive) {
    const std::vector<CTreeSegment> segments =
        SplitTree(top, std::max<size_t>(nodes / (threads * kSegmentsPerThread), 1));
    const CPartBounds bounds = ShareSegments(segments, threads);
    const std::span<std::string> parts = archive.AddParts(threads);
    RunSideBySide(threads, [&](size_t which) {
        CArchiveWriter partArchive(parts[which]);
        WriteSegments(std::span(segments).subspan(bounds[which], bounds[which + 1] - bounds[which]),
                      partArchive);
    });
    archive.CommitParts();
}

} // namespace

void SetQueueFileWriteThreads(size_t most, size_t nodesPerThread) {
    g_mostWriteThreads = most;
    g_nodesPerWriteThread = nodesPerThread == 0 ? kDefaultNodesPerThread : nodesPerThread;
}

void CLinkItem::CRecord::Gather(const CLinkItem& item, int32_t childCount,
                                CLinkRecordFields& record) {
    record.level = item.m_level;
    record.siteLevel = item.m_siteLevel;
    record.sourceColumn = item.m_sourceColumn;
    record.sourceLine = item.m_sourceLine;
    record.flags = item.GetFlags();
    record.linkKind = item.m_linkKind;
    record.category = item.m_category;
    record.type = item.m_type;
    record.error = item.m_error;
    record.status = item.m_status;
    record.protocol = item.m_protocol;
    const std::string_view texts[] = {item.m_name,      item.m_url,      item.m_localPath,
                                      item.m_tagMarkup, item.m_uri,      item.m_note,
                                      item.m_referrer,  item.m_fragment, item.m_postData};
    std::copy(std::begin(texts), std::end(texts), record.texts);
    record.sizes[0] = item.GetSizeLocked(0);
    record.sizes[1] = item.GetSizeLocked(1);
    int32_t low = 0, high = 0;
    item.GetTripleLocked(low, high, record.dateStatus);
    record.dateBits[0] = static_cast<uint32_t>(low);
    record.dateBits[1] = static_cast<uint32_t>(high);
    record.childCount = childCount;
}

void CLinkItem::CRecord::AppendStoredChildren(const CLinkItem& item,
                                              std::vector<CLinkItem*>& children) {
    const bool localFolder = item.m_type == kLinkTypeLocalFolder;
    for (CBaseDataItem* member : item.GetChildrenLocked()) {
        auto* child = CLinkItem::FromItem(member);
        if (child == nullptr)
            continue;
        if (localFolder && child->m_type != kLinkTypeLocalFolder &&
            child->m_type != kLinkTypeHtml && child->m_type != kLinkTypeUrlList)
            continue;
        children.push_back(child);
    }
}

void WriteLinkTree(const CLinkItem& top, CArchiveWriter& archive) {
    const size_t nodes = static_cast<size_t>(top.GetDescendantCount()) + 1;
    const size_t threads = ChooseWriteThreads(nodes);
    if (threads > 1) {
        WriteTreeInParts(top, nodes, threads, archive);
        return;
    }
    CTreeRecordWriter writer(archive);
    writer.WriteTree(top);
    writer.Finish();
}

void CLinkItem::WriteRecord(CArchiveWriter& archive) {
    CScopedLock lock(GetDataItemLock());
    WriteLinkTree(*this, archive);
}

} // namespace tollaven
