// The text splitters over arbitrary text and separators. The pieces joined with the separator
// give the text back (the splitters drop only an empty run after the last separator); trimmed
// pieces are the untrimmed ones trimmed; a sink that refuses a piece stops the split there; the
// first word is a piece of the text without white space.
#include "core/text/text_split.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/string_sinks.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

namespace {

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(pieces[i]);
    }
    return out;
}

// Takes pieces until it has `limit` of them.
class CLimitedSink : public tollaven::IStringSink {
public:
    explicit CLimitedSink(int limit) : m_limit(limit) {}
    void Clear() override { m_count = 0; }
    bool Add(std::string_view) override {
        Require(m_count < m_limit);
        return ++m_count < m_limit;
    }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return m_count; }

private:
    int m_limit;
    int m_count = 0;
};

// The splitters drop only an empty run behind the last separator: joined again, the pieces
// give the text, or the text without that last separator.
bool GivesTextBack(const std::vector<std::string>& pieces, std::string_view separator,
                   std::string_view text) {
    const std::string joined = Join(pieces, separator);
    return joined == text || joined + std::string(separator) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t separatorLength = 1 + data[0] % 4;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view separator = input.substr(0, separatorLength);
    const std::string_view text = input.substr(separator.size());
    const char separatorChar = separator[0];

    std::vector<std::string> pieces;
    tollaven::CStringArraySink sink(pieces);
    tollaven::SplitAtString(text, sink, separator);
    if (!text.empty())
        Require(GivesTextBack(pieces, separator, text));

    std::vector<std::string> byChar;
    tollaven::CStringArraySink charSink(byChar);
    tollaven::SplitAtChar(text, charSink, separatorChar);
    std::vector<std::string> split;
    tollaven::SplitText(text, split, separatorChar, false);
    Require(split == byChar || separatorChar == '\0');
    const std::string single(1, separatorChar);
    if (separatorChar != '\0' && !text.empty())
        Require(GivesTextBack(split, single, text));

    std::vector<std::string> trimmed;
    tollaven::SplitText(text, trimmed, separatorChar, true);
    Require(trimmed.size() == split.size());
    for (size_t i = 0; i < split.size(); ++i)
        Require(trimmed[i] == tollaven::TrimWhiteSpace(split[i]));

    CLimitedSink limited(3);
    tollaven::SplitAtString(text, limited, separator);
    Require(limited.GetCount() == std::min<int>(3, static_cast<int>(pieces.size())));

    const std::string_view word = tollaven::FindFirstWord(text);
    Require(word.empty() ||
            (word.data() >= text.data() && word.data() + word.size() <= text.data() + text.size()));
    Require(tollaven::TrimWhiteSpace(word) == word);
    Require(word.find_first_of(" \t\r\n") == std::string_view::npos);
    Require(tollaven::GetFirstWord(text) == word);
    return 0;
}
