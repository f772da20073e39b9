/*
 * Expands a mask such as "p<08-10>.<jpg|png>" into its addresses, one per call. CUrlMask::Parse
 * cuts the text into literals and groups, and each group into alternatives that are literals or
 * number ranges. GetNextUrl joins the current text of all elements and then steps them for the
 * following call. The position lives in the elements themselves, so a new Parse starts the
 * sequence over.
 */
#include "core/url/url_mask.h"

#include <algorithm>
#include <charconv>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// A literal part is kept as plain text, while a malformed one makes its whole group fail.
enum class ERangeShape { kLiteral, kRange, kMalformed };

// Reads "[sign]digits" at `at`; false when no digit follows. `value` saturates above the
// largest allowed number, so any length of digits is safe.
bool ReadSignedDigits(std::string_view text, size_t& at, bool& hasSign, int64_t& value) {
    // A sign is recorded rather than refused, so that "-5-7" is seen as a malformed range and not
    // taken for plain text.
    hasSign = at < text.size() && (text[at] == '-' || text[at] == '+');
    if (hasSign)
        ++at;
    const size_t start = at;
    value = 0;
    while (at < text.size() && IsAsciiDigit(text[at])) {
        value = std::min<int64_t>(value * 10 + (text[at] - '0'),
                                  int64_t{CUrlMaskRange::kMaxNumber} + 1);
        ++at;
    }
    return at > start;
}

// "digits-digits" is a range; the same shape with a sign on either number, or a number above
// the largest allowed, is malformed; anything else is a literal.
ERangeShape ReadRange(std::string_view part, int32_t& first, int32_t& last, int32_t& width) {
    size_t at = 0;
    bool firstSigned = false;
    bool lastSigned = false;
    int64_t firstValue = 0;
    int64_t lastValue = 0;
    if (!ReadSignedDigits(part, at, firstSigned, firstValue))
        return ERangeShape::kLiteral;
    // The characters before the dash give the width: "001-10" has width 3 and yields 001 to 010.
    const size_t dash = at;
    if (at >= part.size() || part[at] != '-')
        return ERangeShape::kLiteral;
    ++at;
    // Anything behind the second number makes the part plain text, so "1-5a" stands for itself.
    if (!ReadSignedDigits(part, at, lastSigned, lastValue) || at != part.size())
        return ERangeShape::kLiteral;
    if (firstSigned || lastSigned || firstValue > CUrlMaskRange::kMaxNumber ||
        lastValue > CUrlMaskRange::kMaxNumber)
        return ERangeShape::kMalformed;
    first = static_cast<int32_t>(firstValue);
    last = static_cast<int32_t>(lastValue);
    width = static_cast<int32_t>(dash);
    return ERangeShape::kRange;
}

} // namespace

// A literal gives its text once, then counts as exhausted until it is reset.
bool CUrlMaskLiteral::AppendText(std::string& text) const {
    if (m_used)
        return false;
    text += m_text;
    return true;
}

bool CUrlMaskLiteral::Step() {
    m_used = true;
    return false;
}

CUrlMaskRange::CUrlMaskRange(int32_t first, int32_t last, int32_t width)
    : m_first(first), m_last(last), m_width(width), m_current(first) {}

// The first number may be the larger one, in which case the range counts down. A current value
// outside both ends marks the range as exhausted.
bool CUrlMaskRange::IsInRange() const {
    return m_first <= m_last ? m_current >= m_first && m_current <= m_last
                             : m_current <= m_first && m_current >= m_last;
}

bool CUrlMaskRange::AppendText(std::string& text) const {
    if (!IsInRange())
        return false;
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, m_current).ptr;
    const auto count = static_cast<size_t>(written - digits);
    // Only shorter numbers are padded: "8-11" with width 1 runs 8, 9, 10, 11, while "10-8" with
    // width 2 runs 10, 09, 08.
    if (count < static_cast<size_t>(m_width))
        text.append(static_cast<size_t>(m_width) - count, '0');
    text.append(digits, count);
    return true;
}

// Steps past the last number on purpose, and from there no further, so AppendText then reports
// exhaustion.
bool CUrlMaskRange::Step() {
    if (!IsInRange())
        return false;
    m_current += m_first <= m_last ? 1 : -1;
    return IsInRange();
}

uint64_t CUrlMaskRange::GetCount() const {
    // Widened before the subtraction so that the difference cannot overflow; both ends count, so
    // "10-8" gives 3.
    const int64_t span = int64_t{m_last} - m_first;
    return static_cast<uint64_t>(span < 0 ? -span : span) + 1;
}

bool CUrlMaskGroup::Parse(std::string_view groupText) {
    m_alternatives.clear();
    m_current = 0;
    // Every part counts, an empty one too: "<a|>" is "a" or nothing.
    size_t start = 0;
    for (;;) {
        const size_t bar = groupText.find('|', start);
        // For the last part `bar` is npos, and substr cuts the oversized length at the end of the
        // text.
        const std::string_view part = groupText.substr(start, bar - start);
        int32_t first = 0;
        int32_t last = 0;
        int32_t width = 0;
        switch (ReadRange(part, first, last, width)) {
        case ERangeShape::kMalformed:
            m_alternatives.clear();
            return false;
        case ERangeShape::kRange:
            m_alternatives.push_back(std::make_unique<CUrlMaskRange>(first, last, width));
            break;
        case ERangeShape::kLiteral:
            m_alternatives.push_back(std::make_unique<CUrlMaskLiteral>(std::string(part)));
            break;
        }
        if (bar == std::string_view::npos)
            return true;
        start = bar + 1;
    }
}

void CUrlMaskGroup::Reset() {
    for (auto& alternative : m_alternatives)
        alternative->Reset();
    m_current = 0;
}

bool CUrlMaskGroup::AppendText(std::string& text) const {
    return m_current < m_alternatives.size() && m_alternatives[m_current]->AppendText(text);
}

// Runs the current alternative to its end before moving to the next: "1-2|x" gives 1, 2, x. False
// means the group is exhausted and the caller must carry to the next element.
bool CUrlMaskGroup::Step() {
    if (m_current >= m_alternatives.size())
        return false;
    if (m_alternatives[m_current]->Step())
        return true;
    if (++m_current >= m_alternatives.size())
        return false;
    m_alternatives[m_current]->Reset();
    return true;
}

// Alternatives follow one another, so their counts add up; equal ones count separately.
uint64_t CUrlMaskGroup::GetCount() const {
    uint64_t count = 0;
    for (const auto& alternative : m_alternatives)
        count += alternative->GetCount();
    return count;
}

void CUrlMask::AppendLiteral(std::string_view text) {
    if (!text.empty())
        m_elements.push_back(std::make_unique<CUrlMaskLiteral>(std::string(text)));
}

// Returns 1 when the mask has groups, -1 when it has none, and 0 when a group is unclosed,
// malformed or brings the count above kMaxUrls.
int32_t CUrlMask::Parse(std::string_view text) {
    m_text = text;
    m_elements.clear();
    bool hasGroup = false;
    uint64_t count = 1;
    size_t literalStart = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        // The nearest '>' closes the group, so groups do not nest: "<a<b>" holds the single
        // literal "a<b".
        const size_t close = text.find('>', at + 1);
        auto group = std::make_unique<CUrlMaskGroup>();
        AppendLiteral(text.substr(literalStart, at - literalStart));
        if (close == std::string_view::npos || !group->Parse(text.substr(at + 1, close - at - 1))) {
            // Groups already read stay active; only the text from this '<' on becomes literal.
            AppendLiteral(text.substr(at));
            return 0;
        }
        // Counted as the groups come, so that no product can overflow: each factor is checked
        // against the cap before it multiplies.
        const uint64_t groupCount = group->GetCount();
        if (groupCount > kMaxUrls || count * groupCount > kMaxUrls) {
            // Here the earlier groups are dropped too, and the whole text becomes one literal.
            m_elements.clear();
            AppendLiteral(text);
            return 0;
        }
        count *= groupCount;
        m_elements.push_back(std::move(group));
        hasGroup = true;
        at = close + 1;
        literalStart = at;
    }
    AppendLiteral(text.substr(literalStart));
    return hasGroup ? 1 : -1;
}

int32_t CUrlMask::GetNextUrl(std::string& url) {
    url.clear();
    if (m_elements.empty())
        return 0;
    // Written straight into `url`, whose buffer a caller that makes many addresses keeps.
    for (const auto& element : m_elements) {
        if (!element->AppendText(url)) {
            // Elements before the exhausted one have already written their text, so the partial
            // address must go.
            url.clear();
            return 0;
        }
    }
    // An odometer whose first element turns fastest; the last one is left exhausted, so the
    // next call finds it without text.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        // "<1-2><a|b>" gives 1a, 2a, 1b, 2b: when the first group runs out it is reset and the
        // second one steps. The last element is not reset, otherwise the sequence would begin
        // again.
        if (m_elements[i]->Step() || i + 1 == m_elements.size())
            break;
        m_elements[i]->Reset();
    }
    return 1;
}

// Elements combine freely, so their counts multiply: "<1-3><a|b>" gives 3 * 2 = 6. This is the
// total of the mask, however many addresses were already taken.
uint64_t CUrlMask::GetUrlCount() const {
    if (m_elements.empty())
        return 0;
    uint64_t count = 1;
    for (const auto& element : m_elements)
        count *= element->GetCount();
    return count;
}

} // namespace tollaven
