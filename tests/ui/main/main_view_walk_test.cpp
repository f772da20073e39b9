// The main view while a real walk runs through its document: a site served by nginx shows its
// pages in the tree, the chosen page's links in the list, the transfers under way in the queue
// and, once fetched, a picture's own pixels in the content pane.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/downloader_doc.h"
#include "core/settings/property_map.h"
#include "core/url/link_type.h"
#include "imaging/dib_section.h"
#include "net/transfer/throughput_sampler.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/main_view.h"
#include "ui/queue/queue_list_ctrl.h"
#include "viewers/content/text_image_view.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CNginxPeer;

constexpr QRgb kPictureColor = 0xFFC83214;

void WritePage(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "<html><body>" << body << "</body></html>\n";
}

// index.html -> section pages, a picture and a large file that nginx sends slowly.
void WriteSite(const fs::path& root) {
    std::string top = "<img src=\"picture.png\">\n<a href=\"large.bin\">large</a>\n";
    for (int i = 0; i < 3; ++i) {
        const std::string section = "s" + std::to_string(i) + "/index.html";
        top += "<a href=\"" + section + "\">section</a>\n";
        WritePage(root / section, "<a href=\"../index.html\">top</a>");
    }
    WritePage(root / "index.html", top);
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(kPictureColor);
    picture.save(QString::fromStdString((root / "picture.png").string()), "PNG");
    std::ofstream(root / "large.bin", std::ios::binary) << std::string(600 * 1024, 'x');
}

class MainViewWalkTest : public testing::CWalkFixture {
protected:
    void SetUp() override {
        testing::CWalkFixture::SetUp();
        // The fixture's helpers look at the document's project: that is the one the view shows.
        m_project->Release();
        m_project = m_document.GetProject();
        m_project->AddRef();
        m_project->SetOwnerCallback(&CWalkFixture::OnFinish, this);
        m_document.SetPathName((m_folder / "queue.tvn").string());
    }
    void TearDown() override {
        m_view.reset();
        testing::CWalkFixture::TearDown();
    }

    CPropertyMap m_settings{true};
    CThroughputSampler m_sampler{CThroughputSampler::kDefaultSlots};
    CDownloaderDoc m_document;
    std::unique_ptr<CDownloaderView> m_view;
};

TEST_F(MainViewWalkTest, AWalkShowsInEveryPane) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled() || !nginx.Start("location /large.bin { limit_rate 200k; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    WriteSite(nginx.DocumentRoot());

    m_view = std::make_unique<CDownloaderView>(
        m_document, SMainViewServices{&m_settings, &m_sampler, m_manager});
    m_view->resize(1000, 700);
    m_view->OnInitialUpdate();
    m_view->show();
    CSiteItem* site = MakeSite(nginx.Url("/index.html"), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 3);
    const int before = m_walks.load();
    ASSERT_EQ(m_view->AddStartItem(site), 1);

    // While the large file comes slowly its transfer has a row in the queue.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            m_view->GetQueueList()->RebuildItems();
            return m_view->GetQueueList()->GetItemCount() > 0;
        },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_walks.load() > before; }, 120000));

    // The tree holds the start page and its sections once its refresh has come; the start
    // page's links are in the list.
    CLinkTreeCtrl& tree = *m_view->GetLinkTree();
    CLinkItem* start = StartItem();
    ASSERT_NE(start, nullptr);
    const auto sections = [&] {
        int count = 0;
        for (uint32_t id = tree.GetFirstItem(); id != 0; id = tree.GetNextItem(id))
            count += tree.GetItemText(id).find("index.html") != std::string::npos ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tree.SelectItemById(start->GetId()) == 1 && sections() >= 4; }, 30000))
        << sections();
    CLinkListCtrl& list = *m_view->GetLinkList();
    uint32_t pictureId = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (CLinkItem* node : Nodes()) {
                if (node->GetUrl().ends_with("/picture.png") &&
                    list.FindIndexById(node->GetId()) >= 0)
                    pictureId = node->GetId();
            }
            return pictureId != 0 && list.GetListedIds().size() >= 5;
        },
        10000));

    // Choosing the picture shows its pixels.
    ASSERT_TRUE(list.SelectItemById(pictureId));
    CTextImageView& content = *m_view->GetContentPane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.GetMode() == kContentImage; }, 30000));
    CDibSection& canvas = content.GetPictureWindow()->GetCanvas();
    ASSERT_EQ(canvas.GetSize().m_width, 48);
    ASSERT_EQ(canvas.GetSize().m_height, 32);
    EXPECT_EQ(canvas.GetBits()[16 * 48 + 24] & 0xFFFFFF, kPictureColor & 0xFFFFFF);
}

} // namespace
} // namespace tollaven
