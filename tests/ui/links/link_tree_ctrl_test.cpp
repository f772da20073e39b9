// The link tree over a walker project built in memory: selecting by id through closed levels,
// rows leaving with their nodes, expansions posted for nodes that went meanwhile, a user's
// expansion of a fetched node, the hand-over of the selection to the list, the address on the
// clipboard and the status colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "platform/window/clipboard_text.h"
#include "tests/links/support/link_test_support.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/links/link_tree_test_support.h"
#include "ui/links/link_tree_ctrl.h"

namespace tollaven {
namespace {

using testing::CRecordingListPartner;
using testing::CTreeTestProject;

// A setting for a test's length.
class CSettingScope {
public:
    CSettingScope(uint16_t id, int32_t value)
        : m_id(id), m_old(GetSettingsStore()->GetIntValue(id)) {
        GetSettingsStore()->SetInt(id, value);
    }
    ~CSettingScope() { GetSettingsStore()->SetInt(m_id, m_old); }

private:
    uint16_t m_id;
    int32_t m_old;
};

// start -> a -> b -> c, start -> d; an image under b (files do not show in the tree).
class LinkTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_a = m_memory.Add(m_memory.m_start, "a/");
        m_b = m_memory.Add(m_a, "a/b/");
        m_c = m_memory.Add(m_b, "a/b/c.html");
        m_d = m_memory.Add(m_memory.m_start, "d.html", kLinkTypeHtml, kLinkStatusBroken);
        m_image = m_memory.Add(m_b, "a/b/picture.png", kLinkTypeImage, kLinkStatusDownloaded);
        m_tree.Create();
        m_tree.SetPartnerList(&m_partner);
        m_tree.resize(400, 300);
        m_tree.show();
    }
    void Show() {
        m_tree.SetProject(m_memory.m_project, true);
        ProcessEvents();
    }
    QModelIndex IndexOf(CLinkItem* node) { return m_tree.GetModel().IndexOfId(node->GetId()); }

    CSettingScope m_autoExpand{kSettingAutoExpand, 0};
    CTreeTestProject m_memory;
    CLinkItem* m_a = nullptr;
    CLinkItem* m_b = nullptr;
    CLinkItem* m_c = nullptr;
    CLinkItem* m_d = nullptr;
    CLinkItem* m_image = nullptr;
    CRecordingListPartner m_partner;
    CLinkTreeCtrl m_tree;
};

TEST_F(LinkTreeTest, ResetShowsTheStartItemSelected) {
    Show();
    EXPECT_EQ(m_tree.GetSelectedId(), m_memory.m_start->GetId());
    EXPECT_EQ(m_tree.GetItemText(m_tree.GetFirstItem()), "127.0.0.1");
    // A reset lists everything the project holds that the tree shows, but opens nothing.
    EXPECT_TRUE(IndexOf(m_c).isValid());
    EXPECT_FALSE(m_tree.isExpanded(IndexOf(m_a)));
    EXPECT_FALSE(IndexOf(m_image).isValid());
    EXPECT_EQ(m_tree.GetItemCount(), 5u);
}

TEST_F(LinkTreeTest, SelectsByIdThroughClosedLevels) {
    Show();
    EXPECT_EQ(m_tree.SelectItemById(m_c->GetId()), 1);
    EXPECT_EQ(m_tree.GetSelectedId(), m_c->GetId());
    EXPECT_TRUE(m_tree.isExpanded(IndexOf(m_a)));
    EXPECT_TRUE(m_tree.isExpanded(IndexOf(m_b)));
    // A node the tree does not show: its deepest ancestor there is selected.
    EXPECT_EQ(m_tree.SelectItemById(m_image->GetId()), -1);
    EXPECT_EQ(m_tree.GetSelectedId(), m_b->GetId());
    // An id the project never had.
    EXPECT_EQ(m_tree.SelectItemById(0x7FFFFFF0), 0);
    EXPECT_EQ(m_tree.GetSelectedId(), m_b->GetId());
}

TEST_F(LinkTreeTest, SelectsRowsNotListedYet) {
    // Only the top level is there before the first refresh of the level below.
    m_tree.SetProject(m_memory.m_project, false);
    m_tree.FillChildren(kLinkTreeRoot);
    ASSERT_FALSE(IndexOf(m_c).isValid());
    EXPECT_EQ(m_tree.SelectItemById(m_c->GetId()), 1);
    EXPECT_EQ(m_tree.GetSelectedId(), m_c->GetId());
}

TEST_F(LinkTreeTest, RemovedNodeLeavesWithItsSubtreeOnRefresh) {
    Show();
    m_tree.SelectItemById(m_c->GetId());
    const uint32_t a = m_a->GetId();
    const uint32_t b = m_b->GetId();
    const uint32_t c = m_c->GetId();
    m_memory.m_project->RemoveItem(m_b);
    // Until the refresh the row stays, but answers no node.
    EXPECT_TRUE(m_tree.GetModel().HasRow(c));
    EXPECT_EQ(m_tree.GetLinkItem(c), nullptr);
    EXPECT_FALSE(m_tree.GetModel().IndexOfId(c).isValid());
    m_tree.Refresh(true);
    EXPECT_FALSE(m_tree.GetModel().HasRow(b));
    EXPECT_FALSE(m_tree.GetModel().HasRow(c));
    EXPECT_TRUE(m_tree.GetModel().HasRow(a));
    EXPECT_EQ(m_tree.GetItemCount(), 3u);
}

// A walk added or removed while the tree is shown joins or leaves the top level on the next
// refresh, as the rows below do.
TEST_F(LinkTreeTest, StartItemsJoinAndLeaveTheTopLevel) {
    Show();
    CSiteItem* other = new CSiteItem("http://127.0.0.1:9/other/");
    other->SetInt(kSiteDownloadKind, kDownloadKindSite);
    ASSERT_EQ(m_memory.m_project->AddSite(other, false), 1);
    other->Release();
    const uint32_t second = m_memory.m_project->GetLastStartId();
    m_tree.Refresh(false);
    EXPECT_EQ(m_tree.GetModel().GetChildIds(kLinkTreeRoot),
              (std::vector<uint32_t>{m_memory.m_start->GetId(), second}));
    m_memory.m_project->RemoveItem(m_memory.m_project->FindItem(second, false));
    m_tree.Refresh(false);
    EXPECT_EQ(m_tree.GetModel().GetChildIds(kLinkTreeRoot),
              (std::vector<uint32_t>{m_memory.m_start->GetId()}));
}

TEST_F(LinkTreeTest, ExpandPostedForANodeGoneMeanwhileDoesNothing) {
    Show();
    PostMessage(m_tree.GetHandle(), kLinkTreeExpandMessage, m_b->GetId(), 2);
    PostMessage(m_tree.GetHandle(), kLinkTreeExpandMessage, m_a->GetId(), 2);
    const uint32_t b = m_b->GetId();
    m_memory.m_project->RemoveItem(m_b);
    m_tree.Refresh(true);
    ProcessEvents();
    EXPECT_FALSE(m_tree.GetModel().HasRow(b));
    // The other expansion still arrives.
    EXPECT_TRUE(m_tree.isExpanded(IndexOf(m_a)));
}

TEST_F(LinkTreeTest, ChangesOfNodesReachTheTree) {
    CSettingScope autoExpand(kSettingAutoExpand, 1);
    Show();
    ASSERT_TRUE(m_tree.isExpanded(IndexOf(m_memory.m_start)));
    m_a->SetName("renamed");
    EXPECT_EQ(m_tree.GetModel().data(IndexOf(m_a), Qt::DisplayRole).toString(), "renamed");
    // A new child shows under its parent on screen ...
    CLinkItem* e = m_memory.Add(m_memory.m_start, "e.html");
    EXPECT_TRUE(QTest::qWaitFor([&] { return IndexOf(e).isValid(); }, 5000));
    EXPECT_EQ(IndexOf(e).parent(), IndexOf(m_memory.m_start));
    // ... and under a closed one once it opens.
    CLinkItem* f = m_memory.Add(m_a, "a/f.html");
    m_tree.expand(IndexOf(m_a));
    EXPECT_TRUE(IndexOf(f).isValid());
    // A node whose status changes is asked for its text and pictures again.
    QSignalSpy changed(&m_tree.GetModel(), &QAbstractItemModel::dataChanged);
    m_d->SetStatus(kLinkStatusStopped);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& signal : changed) {
                if (signal[0].toModelIndex() == IndexOf(m_d)) {
                    return true;
                }
            }
            return false;
        },
        5000));
}

// Changes that keep coming never push the refresh away: rows are brought up to date while the
// stream goes on.
TEST_F(LinkTreeTest, SteadyChangesStillRefresh) {
    CSettingScope autoExpand(kSettingAutoExpand, 1);
    Show();
    QSignalSpy changed(&m_tree.GetModel(), &QAbstractItemModel::dataChanged);
    QElapsedTimer clock;
    clock.start();
    int refreshedAtChange = -1;
    for (int i = 0; clock.elapsed() < 3000 && refreshedAtChange < 0; ++i) {
        m_a->SetName("name " + std::to_string(i));
        QTest::qWait(20);
        if (!changed.isEmpty()) {
            refreshedAtChange = i;
        }
    }
    EXPECT_GE(refreshedAtChange, 0);
}

TEST_F(LinkTreeTest, HandsTheSelectionToTheListAfterMouseOrKeys) {
    CSettingScope autoExpand(kSettingAutoExpand, 1);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_partner.m_calls.empty(); }, 5000));
    m_partner.m_calls.clear();
    // Keys: after 300 ms.
    m_tree.setFocus();
    const qint64 keyAt = m_partner.Now();
    QTest::keyClick(&m_tree, Qt::Key_Down);
    ASSERT_NE(m_tree.GetSelectedId(), m_memory.m_start->GetId());
    const uint32_t byKey = m_tree.GetSelectedId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_partner.m_calls.size() >= 1; }, 5000));
    EXPECT_EQ(m_partner.m_calls[0].nodeId, byKey);
    EXPECT_GE(m_partner.m_calls[0].atMs - keyAt, 300);

    // Mouse: after 50 ms, and sooner than keys.
    const QModelIndex first = m_tree.GetModel().IndexOfId(m_memory.m_start->GetId());
    const QRect rect = m_tree.visualRect(first);
    const qint64 clickAt = m_partner.Now();
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(m_tree.GetSelectedId(), m_memory.m_start->GetId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_partner.m_calls.size() >= 2; }, 5000));
    EXPECT_EQ(m_partner.m_calls[1].nodeId, m_memory.m_start->GetId());
    EXPECT_GE(m_partner.m_calls[1].atMs - clickAt, 50);
}

TEST_F(LinkTreeTest, SelectParentHandsOverAtOnce) {
    Show();
    m_tree.SelectItemById(m_c->GetId());
    m_partner.m_calls.clear();
    EXPECT_EQ(m_tree.SelectParent(), 1);
    EXPECT_EQ(m_tree.GetSelectedId(), m_b->GetId());
    ASSERT_EQ(m_partner.m_calls.size(), 1u);
    EXPECT_EQ(m_partner.m_calls[0].nodeId, m_b->GetId());
    m_tree.SelectItemById(m_memory.m_start->GetId());
    EXPECT_EQ(m_tree.SelectParent(), 0);
}

TEST_F(LinkTreeTest, KeysCopyTheAddressAndSelectAllInTheList) {
    Show();
    m_tree.SelectItemById(m_b->GetId());
    m_tree.setFocus();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> copyKeys[] = {
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ControlModifier},
        {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier},
    };
    for (const auto& [key, modifiers] : copyKeys) {
        SetClipboardText("before");
        QTest::keyClick(&m_tree, key, modifiers);
        std::string text;
        EXPECT_TRUE(GetClipboardText(text));
        EXPECT_EQ(text, "http://127.0.0.1:9/a/b/") << key;
    }
    QTest::keyClick(&m_tree, Qt::Key_A);
    EXPECT_EQ(m_partner.m_selectAll, 1);
}

TEST_F(LinkTreeTest, StatusColoursWhenSwitchedOn) {
    Show();
    m_tree.SelectItemById(m_d->GetId());
    m_tree.SelectRow(m_memory.m_start->GetId());
    const QRect row = m_tree.visualRect(IndexOf(m_d));
    ASSERT_FALSE(row.isEmpty());
    const QPoint probe(m_tree.viewport()->width() - 4, row.center().y());
    {
        CSettingScope colours(kSettingTreeStatusColors, 1);
        m_tree.RedrawItems();
        EXPECT_EQ(PixelOf(m_tree.viewport(), probe), QColor(0xFF, 0xC8, 0xC8)); // Broken
        // A status without a colour of its own shows the tree's background, not black.
        m_a->SetStatus(kLinkStatusParsed);
        m_tree.RedrawItems();
        const QRect plain = m_tree.visualRect(IndexOf(m_a));
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(PixelOf(m_tree.viewport(), QPoint(probe.x(), plain.center().y())),
                  m_tree.GetBackground().Color());
    }
    m_tree.RedrawItems();
    EXPECT_EQ(PixelOf(m_tree.viewport(), probe), m_tree.GetBackground().Color());
    // A selected row shows the selection whatever its status.
    CSettingScope colours(kSettingTreeStatusColors, 1);
    m_tree.SelectItemById(m_d->GetId());
    EXPECT_NE(PixelOf(m_tree.viewport(), probe), QColor(0xFF, 0xC8, 0xC8));
}

// A level that changed while its row was out of sight is listed again once the row comes back
// into view, though rows on screen changed meanwhile too.
TEST_F(LinkTreeTest, ALevelThatChangedOutOfSightIsListedWhenScrolledBack) {
    std::vector<CLinkItem*> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back(m_memory.Add(m_memory.m_start, "p" + std::to_string(i) + ".html"));
    Show();
    m_tree.expand(IndexOf(m_memory.m_start));
    m_tree.scrollToBottom();
    ProcessEvents();
    ASSERT_TRUE(m_tree.visualRect(IndexOf(m_a)).bottom() < 0);

    CLinkItem* late = m_memory.Add(m_a, "a/late.html");
    m_memory.Add(pages.back(), "p59/child.html");
    m_tree.Refresh(false);
    EXPECT_FALSE(IndexOf(late).isValid()) << "out of sight, not looked at yet";
    m_tree.scrollToTop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return IndexOf(late).isValid(); }, 5000));
}

TEST_F(LinkTreeTest, NamesArePlainText) {
    m_a->SetName("<b>bold</b> &File");
    Show();
    EXPECT_EQ(m_tree.GetItemText(m_a->GetId()), "<b>bold</b> &File");
}

TEST_F(LinkTreeTest, AutoExpandOpensNewStartItems) {
    CSettingScope autoExpand(kSettingAutoExpand, 1);
    Show();
    EXPECT_TRUE(m_tree.isExpanded(IndexOf(m_memory.m_start)));
    // Deeper levels stay as the user leaves them.
    EXPECT_FALSE(m_tree.isExpanded(IndexOf(m_a)));
}

TEST_F(LinkTreeTest, SortsChildrenByNameWhenAsked) {
    m_tree.SetSortChildren(true);
    Show();
    std::vector<std::string> names;
    for (uint32_t id : m_tree.GetModel().GetChildIds(m_memory.m_start->GetId())) {
        names.push_back(m_tree.GetItemText(id));
    }
    // Folders and listings come first by the sort's rule; then the names.
    EXPECT_EQ(names, (std::vector<std::string>{"a/", "d.html"}));
}

TEST_F(LinkTreeTest, DoubleClickFetchesAnEndedNode) {
    Show();
    ASSERT_TRUE(m_d->CanFetch());
    m_tree.SelectItemById(m_d->GetId());
    const QRect row = m_tree.visualRect(IndexOf(m_d));
    QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(m_d->GetStatus(), kLinkStatusWaiting);
}

TEST_F(LinkTreeTest, SaveToCopiesTheFileWhileTheDialogRuns) {
    testing::CTempFolder folder("link-tree-save");
    const std::string file = folder.Path() + "/c.html";
    std::ofstream(file) << "<html>c</html>";
    ASSERT_TRUE(m_c->ReserveLocalPath(file));
    Show();
    m_tree.SelectItemById(m_c->GetId());
    bool multiple = true;
    std::string address;
    ASSERT_TRUE(m_tree.CanSaveTo(multiple, address));
    EXPECT_FALSE(multiple);
    EXPECT_EQ(address, "http://127.0.0.1:9/a/b/c.html");

    QDialog dialog;
    EXPECT_EQ(m_tree.SaveTo(folder.Path() + "/out/", 0, &dialog), 1);
    // The dialog ran until the copy ended.
    EXPECT_EQ(dialog.result(), 1);
    std::ifstream copy(folder.Path() + "/out/c.html");
    std::string text;
    std::getline(copy, text);
    EXPECT_EQ(text, "<html>c</html>");
}

TEST_F(LinkTreeTest, EnterOnAFetchedNodeRefreshesIt) {
    Show();
    m_tree.SelectItemById(m_b->GetId());
    m_tree.setFocus();
    QTest::keyClick(&m_tree, Qt::Key_Return);
    // Available: it is processed again (Waiting until the held walk takes it).
    EXPECT_EQ(m_b->GetStatus(), kLinkStatusWaiting);
}

} // namespace
} // namespace tollaven
