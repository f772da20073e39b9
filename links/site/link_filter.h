#pragma once
// The walk filter of a download job: which found links may be walked and which stopped nodes
// may be restarted. It lives in the job's site item, which reads and writes it through the
// option ids 0 to 7 and "IgnoreEmpty". No lock of its own: the options are set before a walk
// starts and only read while it runs.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/file_mask_list.h"
#include "core/url/link_type.h"

namespace tollaven {

class CLinkItem;

// What the walk filter tests of a node, read in one go (CLinkItem::GetFilterFactsLocked).
struct SLinkFilterFacts {
    int32_t category = 0;
    int32_t scheme = -1; // of the URL; -1 without one
    int32_t linkKind = 0;
    int32_t type = 0;
    std::string_view address; // the URL, else the local path
};

constexpr uint32_t kLinkFilterAllBits = 0xFFFFFFFF;
// Only "http://" links, until the user allows more schemes.
constexpr uint32_t kLinkFilterDefaultSchemes = 2;
// The link types every download job walks: all but FORM, MAILTO and SCRIPT, which have nothing
// to fetch.
constexpr uint32_t kLinkFilterJobTypes =
    ~((1u << kLinkTypeForm) | (1u << kLinkTypeMailto) | (1u << kLinkTypeScript));

class CLinkFilter : public CFileMaskList {
public:
    // Empty mask lists, both off, and the defaults of Reset.
    CLinkFilter() { Reset(); }

    // Every link kind and type, "http://" only, case-insensitive masks, no other sites, empty
    // links ignored. The mask lists stay.
    void Reset();
    // Empties both mask lists, turns both off, then Reset.
    void Clear();

    // Whether the walk may take `item`: the protocol, link kind, type and address tests in
    // that order, all under the item lock.
    bool Accept(const CLinkItem& item) const;
    // Accept for a node that no other thread can reach yet (one a page's parse just made):
    // without the item lock, which every thread of a walk wants.
    bool AcceptNew(const CLinkItem& item) const;
    // A start item or a same-site link passes, so does a node without URL; others need their
    // URL's scheme in the scheme mask.
    bool AcceptProtocol(const CLinkItem& item) const;
    bool AcceptLinkKind(const CLinkItem& item) const;
    bool AcceptType(const CLinkItem& item) const;
    // An empty address passes; any other must pass the mask lists.
    bool AcceptAddress(const CLinkItem& item) const;

    // Bits by link kind (bit 0: links without markup).
    uint32_t GetKindMask() const { return m_kindMask; }
    void SetKindMask(uint32_t mask) { m_kindMask = mask; }
    // Bits by link type.
    uint32_t GetTypeMask() const { return m_typeMask; }
    void SetTypeMask(uint32_t mask) { m_typeMask = mask; }
    // Bits by URL scheme id (not by protocol class).
    uint32_t GetProtocolMask() const { return m_protocolMask; }
    void SetProtocolMask(uint32_t mask) { m_protocolMask = mask; }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on) { m_caseSensitive = on; }
    // Whether links to other sites are walked or end as Is External.
    bool GetFollowExternal() const { return m_followExternal; }
    void SetFollowExternal(bool on) { m_followExternal = on; }
    // Whether an empty link still becomes a node.
    bool GetIgnoreEmpty() const { return m_ignoreEmpty; }
    void SetIgnoreEmpty(bool on) { m_ignoreEmpty = on; }

    // The masks of a list joined by ';' ("a;b"), and a list set from such a text (split at ';',
    // pieces trimmed, empty ones dropped, "*.*" kept as "*").
    std::string GetIncludeMaskText() const;
    std::string GetExcludeMaskText() const;
    void SetIncludeMaskText(std::string_view text) { SetIncludeText(text, ";"); }
    void SetExcludeMaskText(std::string_view text) { SetExcludeText(text, ";"); }

private:
    bool Accept(const SLinkFilterFacts& facts) const;
    bool AcceptsProtocol(const SLinkFilterFacts& facts) const;
    bool AcceptsAddress(const SLinkFilterFacts& facts) const;

    uint32_t m_kindMask = kLinkFilterAllBits;
    uint32_t m_typeMask = kLinkFilterAllBits;
    uint32_t m_protocolMask = kLinkFilterDefaultSchemes;
    bool m_caseSensitive = false;
    bool m_followExternal = false;
    bool m_ignoreEmpty = false;
};

// Whether bit `value` of `mask` is set; values outside 0..31 have no bit.
constexpr bool HasMaskBit(uint32_t mask, int32_t value) {
    return value >= 0 && value < 32 && ((mask >> value) & 1u) != 0;
}

} // namespace tollaven
