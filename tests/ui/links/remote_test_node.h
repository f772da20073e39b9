#pragma once
// A remote node hung under a page as a parse hangs it, for the tests of the views over a project.

#include <cstdint>
#include <string>

#include "core/items/data_item.h"
#include "links/base/link_status.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"

namespace tollaven::testing {

// A node of `name` (at http://127.0.0.1:9/`name`) one level under `parent`, held by the project;
// it joins Waiting, as a parse adds it, and then takes `status`.
inline CLinkItem* AddRemoteTestNode(CWalkProject& project, CSiteItem* site, CLinkItem* parent,
                                    const std::string& name, int32_t type, int32_t status,
                                    const std::string& localPath = {}) {
    const std::string url = "http://127.0.0.1:9/" + name;
    CRemoteLinkItem* child = CRemoteLinkItem::Create(site, false, &project);
    child->SetUrl(url);
    child->SetName(name);
    child->SetUri(url);
    child->SetLevel(parent->GetLevel() + 1, parent->GetSiteLevel() + 1);
    child->SetCategory(kLinkCategorySameSite);
    child->SetType(type);
    child->SetStatus(kLinkStatusWaiting);
    const uint32_t id = child->GetId();
    CDataItemArray found{child};
    project.AddChildLinks(parent, found);
    CLinkItem* added = project.FindItem(id, false);
    if (!localPath.empty())
        added->SetLocalPath(localPath);
    added->SetStatus(status);
    return added;
}

} // namespace tollaven::testing
