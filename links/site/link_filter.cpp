/*
 * Decides from a link's facts whether the walk may take it: the bit masks for scheme, kind and
 * type come first, and the text masks are matched only when those pass.
 */
#include "links/site/link_filter.h"

#include "links/base/link_status.h"

namespace tollaven {
namespace {

// The stored form ends every mask with the separator; the option text has none after the last.
std::string WithoutLastSeparator(std::string text) {
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    return text;
}

} // namespace

void CLinkFilter::Reset() {
    m_kindMask = kLinkFilterAllBits;
    m_typeMask = kLinkFilterAllBits;
    m_protocolMask = kLinkFilterDefaultSchemes;
    m_caseSensitive = false;
    m_followExternal = false;
    m_ignoreEmpty = false;
}

void CLinkFilter::Clear() {
    CFileMaskList::Clear();
    Reset();
}

bool CLinkFilter::Accept(const SLinkFilterFacts& facts) const {
    return AcceptsProtocol(facts) && HasMaskBit(m_kindMask, facts.linkKind) &&
           HasMaskBit(m_typeMask, facts.type) && AcceptsAddress(facts);
}

// The scheme is a bit number: the default mask 2 lets only scheme 1 through, unless the link is of
// the same site or has no URL.
bool CLinkFilter::AcceptsProtocol(const SLinkFilterFacts& facts) const {
    return facts.category == kLinkCategorySameSite || facts.scheme < 0 ||
           HasMaskBit(m_protocolMask, facts.scheme);
}

bool CLinkFilter::AcceptsAddress(const SLinkFilterFacts& facts) const {
    // An empty address passes before the lists are asked, so an include list cannot turn it away.
    return facts.address.empty() || Match(facts.address, m_caseSensitive);
}

std::string CLinkFilter::GetIncludeMaskText() const {
    return WithoutLastSeparator(GetIncludeText(';'));
}

std::string CLinkFilter::GetExcludeMaskText() const {
    return WithoutLastSeparator(GetExcludeText(';'));
}

} // namespace tollaven
