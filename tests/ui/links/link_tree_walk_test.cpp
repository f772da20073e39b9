// The link tree while a real walk runs: a site of a few hundred pages served by nginx shows up
// in the tree as it is walked, and when the walk has ended every node the tree shows is there
// with the project's own node behind it. A local folder opened by the user is listed again.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "ui/links/link_tree_ctrl.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CNginxPeer;

constexpr int kSections = 12;
constexpr int kPagesPerSection = 25;

void WritePage(const fs::path& path, const std::string& links) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "<html><body>" << links << "</body></html>\n";
}

// index.html -> s<i>/index.html -> s<i>/p<j>.html, each page linking back to the top.
void WriteSite(const fs::path& root) {
    std::string top;
    for (int i = 0; i < kSections; ++i) {
        const std::string section = "s" + std::to_string(i);
        top += "<a href=\"" + section + "/index.html\">" + section + "</a>\n";
        std::string pages = "<a href=\"../index.html\">top</a>\n";
        for (int j = 0; j < kPagesPerSection; ++j) {
            const std::string page = "p" + std::to_string(j) + ".html";
            pages += "<a href=\"" + page + "\">" + page + "</a>\n";
            WritePage(root / section / page, "<a href=\"index.html\">up</a>");
        }
        WritePage(root / section / "index.html", pages);
    }
    WritePage(root / "index.html", top);
}

class LinkTreeWalkTest : public testing::CWalkFixture {
protected:
    void SetUp() override {
        testing::CWalkFixture::SetUp();
        GetSettingsStore()->SetInt(kSettingAutoExpand, 1);
        m_tree.Create();
        m_tree.resize(500, 700);
        m_tree.show();
        m_tree.SetProject(m_project, false);
    }
    void TearDown() override {
        GetSettingsStore()->SetInt(kSettingAutoExpand, 0);
        m_tree.SetProject(nullptr, false);
        testing::CWalkFixture::TearDown();
    }

    CLinkTreeCtrl m_tree;
};

TEST_F(LinkTreeWalkTest, SiteShowsWhileItIsWalkedAndEndsWhole) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled() || !nginx.Start())
        TOLLAVEN_MISSING_PEER("nginx");
    WriteSite(nginx.DocumentRoot());
    CSiteItem* site = MakeSite(nginx.Url("/index.html"), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 5);

    const int before = m_walks.load();
    ASSERT_EQ(m_project->AddSite(site, false), 1);
    m_tree.Reset(true);
    size_t rowsWhileRunning = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (m_walks.load() == before)
                rowsWhileRunning = std::max(rowsWhileRunning, m_tree.GetItemCount());
            return m_walks.load() > before;
        },
        120000));
    EXPECT_GT(rowsWhileRunning, 1u);

    // The last changes reach the tree within a refresh or two.
    QTest::qWait(800);
    size_t shown = 0;
    for (CLinkItem* node : Nodes()) {
        bool visible = true;
        for (CLinkItem* up = node; up != nullptr && visible;
             up = CLinkItem::FromItem(up->GetParent(false))) {
            visible = up->GetParent(false) == nullptr || m_tree.GetViewFilter().Accept(*up);
        }
        if (!visible)
            continue;
        ++shown;
        ASSERT_EQ(m_tree.SelectItemById(node->GetId()), 1) << node->GetAddress();
        EXPECT_EQ(m_tree.GetSelectedLinkItem(), node) << node->GetAddress();
        EXPECT_EQ(m_tree.GetItemText(node->GetId()), node->GetDisplayName(true));
    }
    // The top, the sections and their pages, each page once (duplicates show too).
    EXPECT_GE(shown, static_cast<size_t>(1 + kSections * (1 + kPagesPerSection)));
    EXPECT_EQ(m_tree.GetItemCount(), shown);
}

TEST_F(LinkTreeWalkTest, OpeningAFetchedFolderListsItAgain) {
    const fs::path folder = m_folder / "listed";
    fs::create_directories(folder / "first");
    CSiteItem* site = MakeSite(folder.string(), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 1);
    EXPECT_EQ(Walk(site), kWalkDone);
    m_tree.Reset(true);
    CLinkItem* start = StartItem();
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(m_tree.SelectItemById(start->GetId()), 1);
    ASSERT_TRUE(start->IsAvailable());
    const QModelIndex index = m_tree.GetModel().IndexOfId(start->GetId());
    m_tree.collapse(index);

    // A folder made since the walk shows once the user opens the start folder again.
    fs::create_directories(folder / "second");
    const int walks = m_walks.load();
    m_tree.expand(index);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_walks.load() > walks; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (uint32_t id : m_tree.GetModel().GetChildIds(start->GetId())) {
                if (m_tree.GetItemText(id) == "second")
                    return m_tree.isExpanded(m_tree.GetModel().IndexOfId(start->GetId()));
            }
            return false;
        },
        10000));
}

} // namespace
} // namespace tollaven
