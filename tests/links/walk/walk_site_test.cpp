// Sites walked end to end against nginx on loopback: a fixture site with every kind of link is
// mirrored through the walker, the transfer manager and the HTTP session, and hostile pages
// never make the walk write outside its folder or run for ever.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "tests/links/support/fixture_site.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/peers/pyftpd_peer.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CNginxPeer;
using testing::ReadFile;

class WalkSiteTest : public testing::CWalkFixture {
protected:
    bool StartSite(const std::string& serverConfig = "") {
        if (!CNginxPeer::IsInstalled())
            return false;
        return m_nginx.Start(serverConfig);
    }
    // One line per node: address (with the port as "PORT"), status, type, link kind, category,
    // level and occurrence.
    std::vector<std::string> Tree() {
        std::vector<std::string> lines;
        const std::string origin = m_nginx.Url("");
        for (CLinkItem* node : Nodes()) {
            std::string address = node->GetAddress();
            if (address.starts_with(origin))
                address = address.substr(origin.size());
            lines.push_back(address + " " + std::string(GetLinkStatusName(node->GetStatus())) +
                            " " + std::string(GetLinkTypeName(node->GetType())) + " " +
                            std::to_string(node->GetLinkKind()) + " " +
                            std::to_string(node->GetCategory()) + " " +
                            std::to_string(node->GetLevel()) + " " +
                            std::to_string(node->GetOccurrence()));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Every regular file below the folder, by its path inside it.
    static std::set<std::string> FilesBelow(const fs::path& folder) {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory())
                files.insert(fs::relative(entry.path(), folder).string());
        }
        return files;
    }

    CNginxPeer m_nginx;
};

TEST_F(WalkSiteTest, FixtureSiteIsMirroredToItsDepth) {
    if (!StartSite())
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(testing::WriteFixtureSite(m_nginx));

    CSiteItem* site = MakeSite(m_nginx.Url("/index.html"), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 3);
    EXPECT_EQ(Walk(site), kWalkDone);

    // Address, status, type, link kind, category, level, occurrence. The FORM and the mail link
    // are left out by a site download's filter; "#top" names the page itself.
    const std::vector<std::string> expected{
        " Not supported SCRIPT 1 4 1 1",
        // Served as text/plain; its "<HTML>" makes it a page.
        "/caps.txt Downloaded & Parsed HTML 1 1 1 1",
        "/dir/page2.html Downloaded & Parsed HTML 1 1 1 1",
        "/dir/page3.html Downloaded & Parsed HTML 1 1 1 1",
        "/dl/tool.zip Is External ARCHIVE 0 3 2 1",
        // Served from "/folder/" after a 301: its link is read against that address.
        "/folder Downloaded & Parsed HTML 1 1 1 1",
        "/folder/inner.html Downloaded & Parsed HTML 1 1 2 1",
        "/frame1.html Downloaded & Parsed HTML 8 1 2 1",
        "/frame2.html Downloaded & Parsed HTML 8 1 2 1",
        "/frames.html Downloaded & Parsed HTML 1 1 1 1",
        "/from-mention.html Downloaded & Parsed HTML 1 1 2 1",
        "/from-text.html Downloaded & Parsed HTML 1 1 2 1",
        "/from-xhtml.html Downloaded & Parsed HTML 1 1 2 1",
        "/help.hhp Downloaded & Parsed URLLIST 1 1 1 1",
        "/help/start.htm Downloaded & Parsed HTML 0 1 2 1",
        "/help/topic.htm Downloaded & Parsed HTML 0 1 2 1",
        "/img/back.gif Downloaded & Parsed IMAGE 19 1 1 1",
        "/img/logo.png Downloaded & Parsed IMAGE 3 1 1 1",
        "/img/logo.png Downloaded & Parsed IMAGE 3 1 2 2",
        "/index.html Downloaded & Parsed HTML 0 1 0 1",
        "/index.html Downloaded & Parsed HTML 1 1 2 2",
        "/links.url Downloaded & Parsed URLLIST 1 1 1 1",
        "/listed.html Downloaded & Parsed HTML 0 1 2 1",
        // Mentioning an XML declaration does not make a page XML.
        "/mention.html Downloaded & Parsed HTML 1 1 1 1",
        "/missing.html Broken HTML 1 1 1 1",
        "/more.urls Downloaded & Parsed URLLIST 1 1 1 1",
        "/pad.xml Downloaded & Parsed HTML 1 1 1 1",
        "/page1.html Downloaded & Parsed HTML 1 1 1 1",
        "/page1.html Downloaded & Parsed HTML 1 1 1 2",
        "/q.html?a=1&b=2 Downloaded & Parsed HTML 1 1 1 1",
        "/q.html?a=1&b=3 Downloaded & Parsed HTML 1 1 1 1",
        "/refreshed.html Downloaded & Parsed HTML 24 1 1 1",
        // A shortcut's base on a remote page makes its links external.
        "/short/target.html Is External HTML 0 3 2 1",
        "/style.css Downloaded & Parsed HTML 4 1 1 1",
        // An XHTML page starts as XML and is read again as HTML for its links.
        "/xhtml.html Downloaded & Parsed HTML 1 1 1 1",
        "http://elsewhere.invalid/x.html Is External HTML 1 2 1 1",
    };
    EXPECT_EQ(Tree(), expected);

    // Each saved file holds the bytes the server has for its address.
    const std::map<std::string, std::string> saved{
        {"caps.txt", "caps.txt"},
        {"xhtml.html", "xhtml.html"},
        {"mention.html", "mention.html"},
        {"from-text.html", "from-text.html"},
        {"from-xhtml.html", "from-xhtml.html"},
        {"from-mention.html", "from-mention.html"},
        {"dir/page2.html", "dir/page2.html"},
        {"dir/page3.html", "dir/page3.html"},
        {"folder/[default].html", "folder/index.html"},
        {"folder/inner.html", "folder/inner.html"},
        {"frame1.html", "frame1.html"},
        {"frame2.html", "frame2.html"},
        {"frames.html", "frames.html"},
        {"help.hhp", "help.hhp"},
        {"help/start.htm", "help/start.htm"},
        {"help/topic.htm", "help/topic.htm"},
        {"img/back.gif", "img/back.gif"},
        {"img/logo.png", "img/logo.png"},
        {"index.html", "index.html"},
        {"links.url", "links.url"},
        {"listed.html", "listed.html"},
        {"more.urls", "more.urls"},
        {"pad.xml", "pad.xml"},
        {"page1.html", "page1.html"},
        {"q.html_a=1&b=2", "q.html"},
        {"q.html_a=1&b=3", "q.html"},
        {"refreshed.html", "refreshed.html"},
        {"style.css", "style.css"},
    };
    const std::string hostFolder = "127.0.0.1_" + std::to_string(m_nginx.Port());
    std::set<std::string> expectedFiles;
    for (const auto& [local, served] : saved) {
        expectedFiles.insert(hostFolder + "/" + local);
        EXPECT_EQ(ReadFile(m_folder / "dl" / hostFolder / local),
                  ReadFile(m_nginx.DocumentRoot() + "/" + served))
            << local;
    }
    EXPECT_EQ(FilesBelow(m_folder / "dl"), expectedFiles);
}

TEST_F(WalkSiteTest, HostilePagesNeverLeadOutOfTheFolder) {
    if (!StartSite("location = /redir { return 301 /../../escaped.html; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    std::string index = "<html><body>";
    for (const char* link :
         {"../../../x.html", "%2e%2e/%2e%2e/y.html", "..\\..\\z.html", "/a/./../../w.html",
          "%0d%0aSet-Cookie:%20x=1.html", "nul%00.html", "file:///etc/passwd", "/redir", "big.html",
          "deep.html", "many.html", "loop1.html"})
        index += "<a href=\"" + std::string(link) + "\">x</a>";
    index += "<a href=\"" + std::string(300, 'n') + ".html\">long</a></body></html>";
    m_nginx.WriteFile("index.html", index);
    for (const char* name : {"x.html", "y.html", "z.html", "w.html", "escaped.html"})
        m_nginx.WriteFile(name, "<html>ok</html>");
    m_nginx.WriteFile(std::string(300, 'n') + ".html", "<html>long</html>");
    // 40 MiB of links: above what is parsed.
    std::string big;
    while (big.size() < (size_t{40} << 20))
        big += "<a href=\"never.html\">never</a>\n";
    m_nginx.WriteFile("big.html", big);
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    m_nginx.WriteFile("deep.html", deep + "<a href=\"x.html\">x</a>");
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<a href=\"m" + std::to_string(i % 10) + ".html\">m</a>";
    m_nginx.WriteFile("many.html", many);
    for (int i = 0; i < 10; ++i)
        m_nginx.WriteFile("m" + std::to_string(i) + ".html", "<html>m</html>");
    m_nginx.WriteFile("loop1.html", "<meta http-equiv=refresh content=\"0;url=loop2.html\">");
    m_nginx.WriteFile("loop2.html", "<meta http-equiv=refresh content=\"0;url=loop1.html\">");

    fs::create_directories(m_folder / "sentinel");
    const std::set<std::string> before = FilesBelow(m_folder);
    CSiteItem* site = MakeSite(m_nginx.Url("/index.html"), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 5);
    EXPECT_EQ(Walk(site), kWalkDone);

    for (CLinkItem* node : Nodes()) {
        const int32_t status = node->GetStatus();
        EXPECT_TRUE(status != kLinkStatusWaiting && status != kLinkStatusProcessing &&
                    status != kLinkStatusParsing)
            << node->GetAddress() << " " << GetLinkStatusName(status);
        const std::string local = node->GetLocalPath();
        if (!local.empty()) {
            EXPECT_TRUE(local.starts_with((m_folder / "dl").string() + "/")) << local;
            EXPECT_EQ(local.find("/../"), std::string::npos) << local;
        }
        if (node->GetUrl() == m_nginx.Url("/big.html")) {
            EXPECT_EQ(node->GetStatus(), kLinkStatusParsed);
            EXPECT_EQ(node->GetChildCount(), 0);
            EXPECT_FALSE(node->GetNote().empty());
        }
        if (node->GetUrl() == m_nginx.Url("/many.html")) {
            // Each link is a node; ten addresses are fetched, the rest are their duplicates.
            std::set<std::string> fetched;
            for (int i = 0; i < node->GetChildCount(); ++i) {
                auto* child = static_cast<CLinkItem*>(node->GetChild(i, false));
                if (child->IsPrimary())
                    fetched.insert(child->GetUrl());
            }
            EXPECT_EQ(fetched.size(), 10u);
        }
    }
    EXPECT_TRUE(fs::is_empty(m_folder / "sentinel"));
    // Nothing new outside the download folder.
    std::set<std::string> after;
    for (const std::string& file : FilesBelow(m_folder)) {
        if (!file.starts_with("dl/"))
            after.insert(file);
    }
    std::set<std::string> beforeOutside;
    for (const std::string& file : before) {
        if (!file.starts_with("dl/"))
            beforeOutside.insert(file);
    }
    EXPECT_EQ(after, beforeOutside);
}

TEST_F(WalkSiteTest, FtpFoldersAreWalkedFromTheirListings) {
    testing::CPyftpdPeer ftp;
    if (!testing::CPyftpdPeer::IsInstalled() || !ftp.Start())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    ftp.WriteFile("pub/a.txt", "file a");
    ftp.WriteFile("pub/docs/b.txt", "file b in docs");
    fs::create_directory_symlink("docs", ftp.Root() + "/pub/latest");
    CSiteItem* site = MakeSite(ftp.Url("/pub/"), kDownloadKindSite);
    site->SetInt(kSiteRecursion, 3);
    EXPECT_EQ(Walk(site), kWalkDone);
    std::vector<std::string> tree;
    const std::string origin = ftp.Url("");
    for (CLinkItem* node : Nodes())
        tree.push_back(node->GetAddress().substr(origin.size()) + " " +
                       std::string(GetLinkStatusName(node->GetStatus())) + " " +
                       std::string(GetLinkTypeName(node->GetType())) + " " +
                       std::to_string(node->GetLevel()));
    std::sort(tree.begin(), tree.end());
    // The server lists the link as the folder it leads to.
    const std::vector<std::string> expected{
        "/pub/ Downloaded & Parsed FTPLIST 0",       "/pub/a.txt Downloaded & Parsed TEXT 1",
        "/pub/docs Downloaded & Parsed FTPLIST 1",   "/pub/docs/b.txt Downloaded & Parsed TEXT 2",
        "/pub/latest Downloaded & Parsed FTPLIST 1", "/pub/latest/b.txt Downloaded & Parsed TEXT 2",
    };
    EXPECT_EQ(tree, expected);
    const fs::path saved = m_folder / "dl" / ("127.0.0.1_" + std::to_string(ftp.Port())) / "pub";
    EXPECT_EQ(ReadFile(saved / "a.txt"), "file a");
    EXPECT_EQ(ReadFile(saved / "docs" / "b.txt"), "file b in docs");
    EXPECT_EQ(ReadFile(saved / "latest" / "b.txt"), "file b in docs");
}

// A mask's children join in runs while the walk already fetches the first. Each page of the
// mask links to its last address: the mask's own node of that address must still be the one
// fetched, at its own level, not a duplicate of a page's deeper link stopped at the recursion.
// A page served gzip-coded keeps its coded copy beside its file and decodes through a
// temporary, and neither may take the file of another address of the walk: "x.html.gz" and
// "x.html~.xed" of the same site, fetched by an earlier walk of the project, stay as they were.
TEST_F(WalkSiteTest, ADecodedPageNeverTakesTheFilesBesideIt) {
    if (!StartSite("gzip on; gzip_min_length 1;"))
        TOLLAVEN_MISSING_PEER("nginx");
    const std::string page = "<html><body>" + std::string(2000, 'p') + "</body></html>";
    const std::map<std::string, std::string> served = {
        {"/x.html", page},
        {"/x.html.gz", "the site's own archive"},
        {"/x.html~.xed", "a file of the site"},
    };
    for (const auto& [path, content] : served)
        m_nginx.WriteFile(path.substr(1), content);
    m_nginx.WriteFile("files.html", "<html><a href=\"x.html.gz\">a</a>"
                                    "<a href=\"x.html~.xed\">b</a></html>");
    CSiteItem* files = MakeSite(m_nginx.Url("/files.html"), kDownloadKindSite);
    files->SetInt(kSiteRecursion, 2);
    EXPECT_EQ(Walk(files), kWalkDone);
    CSiteItem* coded = MakeSite(m_nginx.Url("/x.html"), kDownloadKindSite);
    coded->SetInt(kSiteRecursion, 0);
    EXPECT_EQ(Walk(coded), kWalkDone);

    std::set<std::string> seen;
    for (CLinkItem* node : Nodes()) {
        const std::string url = node->GetUrl();
        if (!url.starts_with(m_nginx.Url("/x.html")))
            continue;
        const std::string path = url.substr(m_nginx.Url("").size());
        SCOPED_TRACE(path);
        EXPECT_TRUE(node->GetStatus() == kLinkStatusParsed ||
                    node->GetStatus() == kLinkStatusDownloaded)
            << GetLinkStatusName(node->GetStatus()) << " " << node->GetError() << " "
            << node->GetLocalPath();
        EXPECT_EQ(ReadFile(node->GetLocalPath()), served.at(path));
        seen.insert(path);
    }
    EXPECT_EQ(seen.size(), served.size());
}

TEST_F(WalkSiteTest, AMasksLaterAddressesStayItsOwnWhileItsFirstPagesAreParsed) {
    if (!StartSite())
        TOLLAVEN_MISSING_PEER("nginx");
    constexpr int kPages = 3000;
    for (int i = 1; i <= kPages; ++i) {
        m_nginx.WriteFile("p" + std::to_string(i) + ".html",
                          "<html><a href=\"p" + std::to_string(kPages) + ".html\">last</a></html>");
    }
    CSiteItem* site =
        MakeSite(m_nginx.Url("/p<1-" + std::to_string(kPages) + ">.html"), kDownloadKindSite);
    site->SetInt(kSiteGenericUrl, 1);
    site->SetInt(kSiteRecursion, 2);
    EXPECT_EQ(Walk(site), kWalkDone);

    CLinkItem* start = StartItem();
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetChildCount(), kPages);
    int notOwn = 0;
    for (int32_t i = 0; i < start->GetChildCount(); ++i) {
        auto* child = static_cast<CLinkItem*>(start->GetChild(i, false));
        if (!child->IsPrimary() || child->GetStatus() != kLinkStatusParsed ||
            child->GetLevel() != 1) {
            ADD_FAILURE() << child->GetAddress() << " " << GetLinkStatusName(child->GetStatus())
                          << " level " << child->GetLevel()
                          << (child->IsPrimary() ? "" : " duplicate");
            if (++notOwn == 5)
                break;
        }
    }
}

} // namespace
} // namespace tollaven
