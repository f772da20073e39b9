/*
 * Lets a link node through only when its protocol, link kind, type and address all pass. The first
 * three are looked up in bit masks, the address is matched against the inherited mask list. The
 * combined tests work on one set of facts taken from the node, and the single tests apply one
 * criterion each.
 */
#include "links/link_filter.h"

#include "links/link_item.h"
#include "links/link_status.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {
namespace {

// The stored form ends every mask with the separator; the option text has none after the last.
std::string WithoutLastSeparator(std::string text) {
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    return text;
}

} // namespace

// Leaves the mask list as it is; Clear empties that too.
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

bool CLinkFilter::Accept(const CLinkItem& item) const {
    // One hold of the lock, so that the four tests see the same node.
    CScopedLock lock(GetDataItemLock());
    return Accept(item.GetFilterFactsLocked());
}

// Takes no lock itself, unlike Accept, so the locking that GetFilterFactsLocked relies on is up to
// the caller.
bool CLinkFilter::AcceptNew(const CLinkItem& item) const {
    return Accept(item.GetFilterFactsLocked());
}

bool CLinkFilter::Accept(const SLinkFilterFacts& facts) const {
    // The address goes last: matching masks runs only for nodes that passed the three bit tests.
    return AcceptsProtocol(facts) && HasMaskBit(m_kindMask, facts.linkKind) &&
           HasMaskBit(m_typeMask, facts.type) && AcceptsAddress(facts);
}

bool CLinkFilter::AcceptsProtocol(const SLinkFilterFacts& facts) const {
    // The protocol mask restricts only links off the site; a negative scheme has no bit to test
    // and passes.
    return facts.category == kLinkCategorySameSite || facts.scheme < 0 ||
           HasMaskBit(m_protocolMask, facts.scheme);
}

bool CLinkFilter::AcceptsAddress(const SLinkFilterFacts& facts) const {
    return facts.address.empty() || Match(facts.address, m_caseSensitive);
}

bool CLinkFilter::AcceptProtocol(const CLinkItem& item) const {
    CScopedLock lock(GetDataItemLock());
    return AcceptsProtocol(item.GetFilterFactsLocked());
}

bool CLinkFilter::AcceptLinkKind(const CLinkItem& item) const {
    return HasMaskBit(m_kindMask, item.GetLinkKind());
}

bool CLinkFilter::AcceptType(const CLinkItem& item) const {
    return HasMaskBit(m_typeMask, item.GetType());
}

bool CLinkFilter::AcceptAddress(const CLinkItem& item) const {
    CScopedLock lock(GetDataItemLock());
    return AcceptsAddress(item.GetFilterFactsLocked());
}

// Masks stored as "*.gif;*.png;" come back as "*.gif;*.png".
std::string CLinkFilter::GetIncludeMaskText() const {
    return WithoutLastSeparator(GetIncludeText(';'));
}

std::string CLinkFilter::GetExcludeMaskText() const {
    return WithoutLastSeparator(GetExcludeText(';'));
}

} // namespace tollaven
