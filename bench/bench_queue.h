#pragma once
// A large queue as a walk leaves it, for the benchmarks of the queue file and of start-up.

#include <string>
#include <vector>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"

namespace tollaven::bench {

// A site walk of `nodes` nodes as a walk leaves it: the start page, pages below it and the
// links of every page, each with its local file in a folder that does not exist.
// `waitingEveryThird`: every third file is left Waiting, the rest Info Only.
inline CWalkProject* BuildProject(int nodes, bool waitingEveryThird = true) {
    CWalkProject* project = CWalkProject::Create();
    project->HoldWake(true);
    auto* site = new CSiteItem("http://www.example.com/index.html");
    site->SetInt(tollaven::kSiteDownloadKind, tollaven::kDownloadKindSite);
    site->SetText(tollaven::kSiteDestination, "/nonexistent-tollaven-bench/dl");
    site->SetInt(tollaven::kSiteRecursion, 3);
    project->AddSite(site, false);
    CLinkItem* start = project->FindStartItem("http://www.example.com/index.html", true);
    constexpr int kLinksPerPage = 1000;
    const int pages = (nodes - 1 + kLinksPerPage) / (kLinksPerPage + 1);
    std::vector<CLinkItem*> pageNodes;
    CDataItemArray found;
    for (int page = 0; page < pages; ++page) {
        CRemoteLinkItem* node = CRemoteLinkItem::Create(site, false, project);
        node->SetUrl("http://www.example.com/d" + std::to_string(page / 50) + "/page" +
                     std::to_string(page) + ".html");
        node->SetName("page" + std::to_string(page) + ".html");
        node->SetLevel(1, 1);
        node->SetType(tollaven::kLinkTypeHtml);
        node->SetStatus(tollaven::kLinkStatusParsed);
        node->SetSize(20000, 0);
        found.push_back(node);
        pageNodes.push_back(node);
    }
    project->AddChildLinks(start, found);
    int made = 1 + pages;
    for (CLinkItem* page : pageNodes) {
        found.clear();
        for (int i = 0; i < kLinksPerPage && made < nodes; ++i, ++made) {
            CRemoteLinkItem* node = CRemoteLinkItem::Create(site, false, project);
            const std::string name = "file" + std::to_string(made) + ".png";
            node->SetUrl("http://www.example.com/img/" + std::to_string(made % 97) + "/" + name);
            node->SetName(name);
            node->SetTagMarkup("<img src=\"" + name + "\">");
            node->SetReferrer(page->GetUrl());
            node->SetLevel(2, 2);
            node->SetLinkKind(3);
            node->SetType(tollaven::kLinkTypeImage);
            node->SetStatus(waitingEveryThird && i % 3 == 0 ? tollaven::kLinkStatusWaiting
                                                            : tollaven::kLinkStatusInfoOnly);
            node->SetSize(12345, 0);
            found.push_back(node);
        }
        project->AddChildLinks(page, found);
    }
    start->Release();
    site->Release();
    return project;
}

} // namespace tollaven::bench
