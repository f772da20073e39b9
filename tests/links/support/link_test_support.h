#pragma once
// A walker project stand-in and small builders for the link tree tests.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_project.h"
#include "links/tree/link_stats.h"
#include "platform/kernel/format.h"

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

// Every field of a walk filter in one text, so that whole filters compare in one expectation.
inline std::string DescribeFilter(const CLinkFilter& filter) {
    return FormatString("kinds %X types %X schemes %X case %d external %d empty %d include %d "
                        "\"%s\" exclude %d \"%s\"",
                        filter.GetKindMask(), filter.GetTypeMask(), filter.GetProtocolMask(),
                        filter.IsCaseSensitive(), filter.GetFollowExternal(),
                        filter.GetIgnoreEmpty(), filter.IsIncludeEnabled(),
                        filter.GetIncludeMaskText(), filter.IsExcludeEnabled(),
                        filter.GetExcludeMaskText());
}

// Sets the settings that a new site item reads ("Misc/Download Folder" and "Misc/Enable
// Generic URLs") for a test's length.
class CSiteSettings {
public:
    CSiteSettings(std::string_view downloadFolder, int32_t genericUrls) {
        m_store->GetText(kSettingDownloadFolder, m_oldFolder);
        m_oldGeneric = m_store->GetIntValue(kSettingEnableGenericUrls);
        Set(downloadFolder, genericUrls);
    }
    ~CSiteSettings() { Set(m_oldFolder, m_oldGeneric); }
    CSiteSettings(const CSiteSettings&) = delete;
    CSiteSettings& operator=(const CSiteSettings&) = delete;

    void Set(std::string_view downloadFolder, int32_t genericUrls) {
        m_store->SetText(kSettingDownloadFolder, downloadFolder);
        m_store->SetInt(kSettingEnableGenericUrls, genericUrls);
    }

private:
    CSettingsStore* m_store = GetSettingsStore();
    std::string m_oldFolder;
    int32_t m_oldGeneric = 0;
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
