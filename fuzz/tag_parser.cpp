// Parses hostile bytes as HTML and as XML, then uses the tree the way the program does: writes
// it back, walks it in document order, looks up elements and reads their attributes. Checks that
// a parse through a stream read in small pieces builds exactly the tree a parse of the whole text
// builds, that sibling and parent links agree, and that no element nests deeper than the cap.
#include "core/tags/tag_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/tags/tag_attributes.h"
#include "core/tags/tag_node.h"

namespace {

using namespace tollaven;

class CPieceStream : public IByteStream {
public:
    CPieceStream(std::string_view text, size_t piece) : m_text(text), m_piece(piece) {}
    int32_t Read(void* buffer, int32_t length) override {
        size_t count = std::min({static_cast<size_t>(length), m_piece, m_text.size()});
        if (count > 0)
            std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }

private:
    std::string_view m_text;
    size_t m_piece;
};

class CDiscardStream : public IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        bytes += static_cast<size_t>(length);
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    size_t bytes = 0;
};

class CCountingSink : public IStringSink {
public:
    void Clear() override { count = 0; }
    bool Add(std::string_view) override { return ++count < 64; }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return count; }
    int count = 0;
};

// The tree in document order, each node with its type, name, markup, child count and position:
// enough to tell any two trees apart, and a text read in blocks from one read in memory.
std::string Outline(const CTagNode& root) {
    std::string out;
    for (const CTagNode* node = &root; node != nullptr; node = node->GetNextNode()) {
        out += std::to_string(node->GetType()) + "|" + node->GetName() + "|" + node->GetMarkup() +
               "|" + std::to_string(node->GetChildCount()) + "|" + std::to_string(node->GetLine()) +
               ":" + std::to_string(node->GetColumn()) + "@" + std::to_string(node->GetOffset()) +
               "\n";
    }
    return out;
}

void CheckLinks(const CTagNode& root) {
    std::vector<std::pair<const CTagNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxTagDepth + 1)
            std::abort();
        for (size_t i = 0; i < node->GetChildCount(); ++i) {
            const CTagNode* child = node->GetChild(i);
            if (child->GetParent() != node || child->GetNextSibling() != node->GetChild(i + 1))
                std::abort();
            pending.emplace_back(child, depth + 1);
        }
    }
}

void UseElements(const CTagNode& root) {
    std::string value;
    std::string_view raw;
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode()) {
        node->GetAttributeText();
        node->GetAttribute(value, "href", true);
        node->FindAttributeValue("src", raw);
        node->GetAttributeMap("ACTION", value, false);
        CCountingSink names, values;
        node->ParseAttributes(&names, &values);
    }
    std::vector<CTagNode*> found;
    root.FindAll("a", false, true, found);
    root.FindAll("Item", true, true, found);
    root.FindNodeAfterType(kTagProcessing);
    root.FindByType(kTagMalformed);
}

void WriteEveryWay(const CTagNode& root) {
    CDiscardStream out;
    if (!root.Write(out, "  ", "", "\r\n", kTagMaskAll, false))
        std::abort();
    root.Write(out, " ", "\t", "\n", kTagMaskText, true);
    root.Write(out, "", "", "", (1 << kTagText) | (1 << kTagOpenElement), true);
}

void Exercise(std::string_view text, ETagParseMode mode, size_t piece) {
    CTagParser parser(mode);
    CTagNode whole;
    parser.ParseText(whole, text, nullptr);
    CPieceStream stream(text, piece);
    CTagNode streamed;
    parser.Parse(streamed, stream, nullptr);
    if (Outline(whole) != Outline(streamed))
        std::abort();
    CheckLinks(whole);
    UseElements(whole);
    WriteEveryWay(whole);

    // The value store over a parsed tree: reads create elements, writes replace children.
    std::string value;
    whole.ReadString("Misc/Download Folder", value);
    whole.WriteString("Misc/Download Folder", text.substr(0, 32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 17;
    Exercise(text, ETagParseMode::kHtml, piece);
    Exercise(text, ETagParseMode::kXml, piece);
    return 0;
}
