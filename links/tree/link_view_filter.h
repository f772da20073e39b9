#pragma once
// Which link tree nodes a link view shows. Node types fall into four groups, each with a mode
// that shows or hides the whole group or leaves the decision to the masks of status, type,
// link kind, category and protocol class. The link views and the walker project each keep one.

#include <array>
#include <cstdint>

namespace tollaven {

class CLinkItem;

enum ELinkViewGroup : int32_t {
    kLinkViewGroupFolder = 0,  // FTPLIST, LOCALFOLDER, HTTPREDIRECT, VIRTUALFOLDER
    kLinkViewGroupPage = 1,    // HTML, URLLIST, FORM, GENERICURL
    kLinkViewGroupOther = 2,   // every other type but UNKNOWN
    kLinkViewGroupUnknown = 3, // UNKNOWN
};
constexpr int kLinkViewGroupCount = 4;

enum ELinkViewMode : int32_t {
    kLinkViewByMasks = 0,
    kLinkViewShow = 1,
    kLinkViewHide = 2,
};

// The masks: bit (1 << value) lets a node with that value through.
enum ELinkViewMask : int32_t {
    kLinkViewMaskStatus = 0,
    kLinkViewMaskType = 1,
    kLinkViewMaskProtocol = 2, // by protocol class
    kLinkViewMaskCategory = 3,
    kLinkViewMaskKind = 4,
};
constexpr int kLinkViewMaskCount = 5;

class CLinkViewFilter {
public:
    // Every group decided by the masks, every mask bit set, broken parents shown, duplicates
    // shown.
    CLinkViewFilter();
    virtual ~CLinkViewFilter() = default;

    // Whether the view shows `item`; reads the node under the item lock.
    virtual bool Accept(const CLinkItem& item) const;

    static ELinkViewGroup GetTypeGroup(int32_t type);

    ELinkViewMode GetGroupMode(ELinkViewGroup group) const { return m_modes[group]; }
    void SetGroupMode(ELinkViewGroup group, ELinkViewMode mode) { m_modes[group] = mode; }
    uint32_t GetMask(ELinkViewMask which) const { return m_masks[which]; }
    void SetMask(ELinkViewMask which, uint32_t mask) { m_masks[which] = mask; }
    // A node with a Broken child passes the status test whatever its own status.
    bool GetShowBrokenParents() const { return m_showBrokenParents; }
    void SetShowBrokenParents(bool on) { m_showBrokenParents = on; }
    // Duplicates (a later occurrence of an address) are hidden, whatever their group's mode.
    bool GetHideDuplicates() const { return m_hideDuplicates; }
    void SetHideDuplicates(bool on) { m_hideDuplicates = on; }

private:
    std::array<ELinkViewMode, kLinkViewGroupCount> m_modes;
    std::array<uint32_t, kLinkViewMaskCount> m_masks;
    bool m_showBrokenParents = true;
    bool m_hideDuplicates = false;
};

} // namespace tollaven
