#pragma once
// Small fixtures shared by the tag tree tests: a compact text form of a tree, streams that read
// in chosen pieces or refuse writes, a list sink and a stop signal that fires after some asks.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/stop_signal.h"
#include "core/base/string_sink.h"
#include "core/tags/tag_node.h"

namespace tollaven::tag_test {

// One node as type[name]"markup"{children}; the name only when it is not empty.
inline void DumpNode(const CTagNode& node, std::string& out) {
    out += std::to_string(node.GetType());
    if (!node.GetName().empty())
        out += "[" + node.GetName() + "]";
    out += "\"" + node.GetMarkup() + "\"";
    if (node.GetChildCount() == 0)
        return;
    out += "{";
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        if (i > 0)
            out += ",";
        DumpNode(*node.GetChild(i), out);
    }
    out += "}";
}

// The children of a root, comma-separated.
inline std::string Dump(const CTagNode& root) {
    std::string out;
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        if (i > 0)
            out += ",";
        DumpNode(*root.GetChild(i), out);
    }
    return out;
}

// Reads the text in pieces of at most `piece` bytes; counts the calls.
class CPieceReadStream : public IByteStream {
public:
    CPieceReadStream(std::string_view text, size_t piece) : m_text(text), m_piece(piece) {}
    int32_t Read(void* buffer, int32_t length) override {
        ++reads;
        size_t count = std::min({static_cast<size_t>(length), m_piece, m_text.size() - m_pos});
        if (count > 0)
            std::memcpy(buffer, m_text.data() + m_pos, count);
        m_pos += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }

    int reads = 0;

private:
    std::string_view m_text;
    size_t m_piece;
    size_t m_pos = 0;
};

// Collects what is written. Takes at most `piece` bytes per call, and refuses every write once
// `limit` bytes have been taken.
class CStringWriteStream : public IByteStream {
public:
    explicit CStringWriteStream(size_t limit = SIZE_MAX, size_t piece = SIZE_MAX)
        : m_limit(limit), m_piece(piece) {}
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t length) override {
        ++writes;
        if (text.size() >= m_limit)
            return -1;
        size_t count = std::min({static_cast<size_t>(length), m_piece, m_limit - text.size()});
        text.append(static_cast<const char*>(buffer), count);
        return static_cast<int32_t>(count);
    }
    int64_t Seek(int64_t, int) override { return -1; }

    std::string text;
    int writes = 0;

private:
    size_t m_limit;
    size_t m_piece;
};

// Hands out its strings through GetNext, in order; Add appends.
class CListSink : public IStringSink {
public:
    CListSink() = default;
    explicit CListSink(std::vector<std::string> items) : items(std::move(items)) {}
    void Clear() override {
        items.clear();
        m_next = 0;
    }
    bool Add(std::string_view text) override {
        items.emplace_back(text);
        return true;
    }
    bool GetNext(std::string& text) override {
        if (m_next >= items.size()) {
            text.clear();
            return false;
        }
        text = items[m_next++];
        return true;
    }
    int GetCount() override { return static_cast<int>(items.size()); }

    std::vector<std::string> items;

private:
    size_t m_next = 0;
};

// Answers false `allowed` times, then true.
class CStopAfter : public IStopSignal {
public:
    explicit CStopAfter(int allowed) : m_allowed(allowed) {}
    bool IsStopRequested() override {
        ++asks;
        return asks > m_allowed;
    }

    int asks = 0;

private:
    int m_allowed;
};

} // namespace tollaven::tag_test
