/*
 * Reads attributes out of a tag node's markup, which is kept as text and parsed anew on each call.
 * GetAttributeText cuts off the brackets and the element name, and the list parser or
 * FindAttribute works on the rest. GetAttributeMap collects all pairs in a CNameValueSink before
 * it looks one up, while FindAttributeValue returns an undecoded view into the markup. Values are
 * decoded by the sinks on the way to lists and maps, and by GetAttribute on request.
 */
#include "core/tags/tag_attributes.h"

#include "core/tags/tag_node.h"
#include "core/text/entity_codec.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

void AppendDecoded(std::string& out, std::string_view text) {
    DecodeEntities(out, text, kXmlDecodingTable, {}, ENumericEntities::kDecode);
}

// Passes each text on to its target entity-decoded.
class CDecodingSink : public IStringSink {
public:
    explicit CDecodingSink(IStringSink& target) : m_target(target) {}

    void Clear() override { m_target.Clear(); }
    bool Add(std::string_view text) override {
        // The target sees a view of this buffer, which the next Add overwrites, so it has to copy
        // what it wants to keep.
        m_decoded.clear();
        AppendDecoded(m_decoded, text);
        return m_target.Add(m_decoded);
    }
    bool GetNext(std::string& text) override { return m_target.GetNext(text); }
    int GetCount() override { return m_target.GetCount(); }

private:
    IStringSink& m_target;
    std::string m_decoded;
};

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

} // namespace

CNameValueSink::CNameValueSink(CAttributeMap& target, bool caseSensitive)
    : m_target(target), m_caseSensitive(caseSensitive) {}

void CNameValueSink::Clear() {
    m_target.clear();
}

bool CNameValueSink::Add(std::string_view text) {
    // The first text of a pair is only held back; the map changes when the value follows.
    if (!m_haveName) {
        m_pendingName.assign(text);
        m_haveName = true;
        return true;
    }
    if (!m_caseSensitive)
        MakeAsciiUpper(m_pendingName);
    std::string value;
    AppendDecoded(value, text);
    // The name is moved from only when the key is new, so it is cleared explicitly before the next
    // pair.
    m_target.insert_or_assign(std::move(m_pendingName), std::move(value));
    m_pendingName.clear();
    m_haveName = false;
    return true;
}

bool CNameValueSink::GetNext(std::string& text) {
    text.clear();
    return false;
}

int CNameValueSink::GetCount() {
    return static_cast<int>(m_target.size());
}

std::string_view CTagNode::GetAttributeText() const {
    if (m_type != kTagOpenElement && m_type != kTagClosedElement && m_type != kTagEmptyElement)
        return {};
    std::string_view text = m_markup;
    size_t end = text.rfind('>');
    if (text.size() < 2 || end == std::string_view::npos || end == 0)
        return {};
    // An empty element's closing slash belongs to the tag and must not end up in the last
    // attribute's value.
    if (m_type == kTagEmptyElement && text[end - 1] == '/')
        --end;
    // With the brackets at 0 and 11, the ten characters a href="x" remain, and skipping the name
    // and the blank leaves href="x".
    text = text.substr(1, end - 1);
    size_t pos = 0;
    while (pos < text.size() && IsTagNameBreak(text[pos]))
        ++pos;
    while (pos < text.size() && !IsTagNameBreak(text[pos]))
        ++pos;
    while (pos < text.size() && IsTagNameBreak(text[pos]))
        ++pos;
    return text.substr(pos);
}

int CTagNode::ParseAttributes(IStringSink* names, IStringSink* values) const {
    std::string_view text = GetAttributeText();
    if (text.empty())
        return 0;
    if (values == nullptr)
        return ParseAttributeList(text, names, nullptr, nullptr);
    CDecodingSink decodedValues(*values);
    return ParseAttributeList(text, names, &decodedValues, nullptr);
}

bool CTagNode::GetAttributeMap(std::string_view name, std::string& value,
                               bool caseSensitive) const {
    value.clear();
    std::string_view text = GetAttributeText();
    if (text.empty())
        return false;
    CAttributeMap map;
    CNameValueSink sink(map, caseSensitive);
    ParseAttributeList(text, &sink, nullptr);
    // When case is ignored the sink has stored the names in upper case, so the wanted name must be
    // upper-cased too or it would not be found.
    auto found = caseSensitive ? map.find(name) : map.find(ToAsciiUpper(name));
    if (found == map.end())
        return false;
    value = found->second;
    return true;
}

bool CTagNode::FindAttributeValue(std::string_view name, std::string_view& value,
                                  bool ignoreCase) const {
    value = {};
    std::string_view text = GetAttributeText();
    CAttributeMatch match;
    if (text.empty() || !FindAttribute(text, name, match, ignoreCase))
        return false;
    // The view points into m_markup and holds only until the markup changes.
    value = match.value;
    // The list grammar has already taken one pair of quotes off; a value written in two pairs
    // ("'x'") loses the inner pair as well, and a lone opening quote goes too.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    else if (!value.empty() && IsQuote(value.front()))
        value.remove_prefix(1);
    return true;
}

bool CTagNode::GetAttribute(std::string& out, std::string_view name, bool decode) const {
    out.clear();
    std::string_view value;
    // Quotes are taken off the raw text before any decoding, so a quote written as an entity stays
    // in the value.
    if (!FindAttributeValue(name, value, true))
        return false;
    if (decode)
        AppendDecoded(out, value);
    else
        out.assign(value);
    return true;
}

} // namespace tollaven
