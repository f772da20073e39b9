#pragma once
// A walker project stand-in and small builders for the link tree tests.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "links/link_index.h"
#include "links/link_item.h"
#include "links/link_project.h"
#include "links/link_stats.h"
#include "links/site_item.h"

namespace tollaven::testing {

// A private folder under the temporary folder, removed with everything in it.
class CTempFolder {
public:
    explicit CTempFolder(std::string_view name)
        : m_path((std::filesystem::temp_directory_path() /
                  ("tollaven-" + std::string(name) + "-" + std::to_string(::getpid())))
                     .string()) {
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Owns an index and a statistics record, and records what it is offered.
class CTestProject : public ILinkProject {
public:
    CTestProject() : m_index(CLinkIndex::Create()), m_stats(new CLinkStats()) {}
    ~CTestProject() {
        m_index->Release();
        m_stats->Release();
    }
    CTestProject(const CTestProject&) = delete;
    CTestProject& operator=(const CTestProject&) = delete;

    CLinkIndex* GetLinkIndex() override { return m_index; }
    CLinkStats* GetLinkStats() override { return m_stats; }
    void Requeue(CLinkItem* item) override { m_offered.push_back(item); }

    CLinkIndex* m_index;
    CLinkStats* m_stats;
    std::vector<CLinkItem*> m_offered;
};

// A site item for a job of `kind` into `destination`, released with the holder.
class CSiteHolder {
public:
    explicit CSiteHolder(int32_t kind = kDownloadKindSite, std::string_view destination = {}) {
        m_site = new CSiteItem();
        m_site->SetInt(kSiteDownloadKind, kind);
        m_site->SetText(kSiteDestination, destination);
    }
    ~CSiteHolder() { m_site->Release(); }
    CSiteHolder(const CSiteHolder&) = delete;
    CSiteHolder& operator=(const CSiteHolder&) = delete;

    CSiteItem* operator->() const { return m_site; }
    CSiteItem* Get() const { return m_site; }

private:
    CSiteItem* m_site;
};

// Holds the references of the nodes a test makes.
class CNodes {
public:
    CNodes() = default;
    ~CNodes() {
        for (CLinkItem* item : m_items)
            item->Release();
    }
    CNodes(const CNodes&) = delete;
    CNodes& operator=(const CNodes&) = delete;

    // A remote node of `url`, Waiting, with the project's statistics attached.
    CLinkItem* Remote(CSiteItem* site, CTestProject* project, std::string_view url,
                      int32_t status = kLinkStatusWaiting) {
        auto* item = Keep(new CLinkItem(site, false));
        item->SetUrl(url);
        item->SetStatus(status);
        if (project != nullptr) {
            item->SetProject(project);
            item->AddStats(project->m_stats);
        }
        return item;
    }
    CLinkItem* Keep(CLinkItem* item) {
        m_items.push_back(item);
        return item;
    }

private:
    std::vector<CLinkItem*> m_items;
};

} // namespace tollaven::testing
