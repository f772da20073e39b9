#pragma once
// The children of a URL mask's start node: one remote node for each address the mask gives, in
// the mask's order, made a run at a time so that a walk can fetch the first ones while the rest
// are still being made. A child is filled in one step (CLinkItem::FillNew), without the item
// lock, while no other thread can reach it, and comes with the query that names and looks up
// its local file before it joins the project (CPreparedLocalFiles).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/data_item.h"
#include "core/url/url_mask.h"
#include "links/tree/link_local_file.h"

namespace tollaven {

class CSiteItem;
class ILinkProject;

class CMaskChildren {
public:
    // The children of a job of `site` (whose start node holds it for as long as they are made)
    // in `project`; the job's settings are read here, once.
    CMaskChildren(CSiteItem* site, ILinkProject* project);
    CMaskChildren(const CMaskChildren&) = delete;
    CMaskChildren& operator=(const CMaskChildren&) = delete;

    // CUrlMask::Parse of the start address.
    int32_t Parse(std::string_view text) { return m_mask.Parse(text); }
    // Appends the next children, at most `most`, to `nodes` (each with a reference for the
    // caller) and the queries of their local files to `queries`. With `stopped` a child that
    // would wait is made Stopped, as a stop after it joined would leave it.
    void MakeRun(size_t most, bool stopped, CDataItemArray& nodes,
                 std::vector<SLocalFileQuery>& queries);
    // Whether every address has been made.
    bool IsDone() const { return m_done; }

private:
    CSiteItem* m_site;
    ILinkProject* m_project;
    CUrlMask m_mask;
    std::string m_referrer;
    int32_t m_status = 0;  // of a child: Waiting, or Max recursion when none is fetched
    uint32_t m_flags = 0;  // of a child that is fetched
    std::string m_address; // the mask's current address
    uint64_t m_left = 0;   // addresses not made yet, once counted
    bool m_counted = false;
    bool m_done = false;
};

} // namespace tollaven
