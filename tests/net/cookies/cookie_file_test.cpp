#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/app_identity.h"
#include "core/settings/data_broadcast.h"
#include "net/cookies/cookie_file.h"
#include "net/cookies/cookie_store.h"
#include "tests/core/files/file_system_test_support.h"
#include "tests/core/settings/app_environment_test_support.h"
#include "tests/support/broadcast_capture.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr const char* W = "www.example.com";
const CDateTime kAdded = CDateTime::FromParts(2026, 6, 1, 10, 0, 0);

std::string Sent(CCookieStore& store, const char* host, const char* path, bool secure = false) {
    std::string text;
    store.GetCookiesForUrl(host, path, secure, text);
    return text;
}

class CookieFileTest : public ::testing::Test {
protected:
    std::string Path() const { return m_folder / "Cookies.txt"; }

    CTempFolder m_folder;
};

// Cookies with an expiry go into the file and come back; those of this run only do not.
TEST_F(CookieFileTest, RoundTrip) {
    CCookieStore store;
    const std::string later = "; expires=Thu, 01-Jan-2099 00:00:00 GMT";
    ASSERT_EQ(store.ParseSetCookie("id=7" + later, W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("quoted=\"ab\"; path=/q; secure" + later, W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("both=\"it's\"" + later, W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("session=1", W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("wide=1; Domain=example.com" + later, W, kAdded), 1);
    ASSERT_TRUE(store.IsModified());
    ASSERT_EQ(store.Save(Path()), 1);
    EXPECT_FALSE(store.IsModified());

    struct stat info {};
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A value holding '"' is written in single quotes; one holding both quotes is left out. A
    // cookie set without Domain is marked as its host's only.
    EXPECT_EQ(ReadWholeFile(Path()),
              " Domain=\"example.com\" Path=\"/\" Secure=\"0\" Expires=\"01/01/2099 00:00:00 GMT\""
              " Cookie=\"wide=1\" Added=\"06/01/2026 10:00:00\"\r\n"
              " Domain=\"www.example.com\" Path=\"/\" Secure=\"0\" Expires=\"01/01/2099 00:00:00 "
              "GMT\" Cookie=\"id=7\" Added=\"06/01/2026 10:00:00\" HostOnly=\"1\"\r\n"
              " Domain=\"www.example.com\" Path=\"/q\" Secure=\"1\" Expires=\"01/01/2099 00:00:00 "
              "GMT\" Cookie='quoted=\"ab\"' Added=\"06/01/2026 10:00:00\" HostOnly=\"1\"\r\n");

    CCookieStore loaded;
    ASSERT_EQ(loaded.Load(Path()), 1);
    EXPECT_FALSE(loaded.WasLastLoadPartial());
    EXPECT_EQ(Sent(loaded, W, "/q/x", true), "wide=1; id=7; quoted=\"ab\"");
    EXPECT_EQ(Sent(loaded, W, "/q/x"), "wide=1; id=7");
    EXPECT_EQ(Sent(loaded, "other.example.com", "/"), "wide=1");
    EXPECT_EQ(Sent(loaded, "x.www.example.com", "/q/x", true), "wide=1");
}

// Lines written by hand or by older copies: names in any letter case and order, single, double
// or no quotes, unknown attributes, blank and broken lines.
TEST_F(CookieFileTest, ReadsTheLinesItKnows) {
    WriteWholeFile(
        Path(), "\r\n"
                " DOMAIN='www.example.com' PATH='/' SECURE='0' EXPIRES='01/01/2099 00:00:00 GMT'"
                " COOKIE='id=\"abc\"' ADDED='06/01/2026 10:00:00'\r\n"
                "cookie=bare=1 expires=\"01/01/2099 00:00:00 GMT\" Color=\"blue\" path=/b "
                "domain=Shop.Example.com\n"
                " Domain=\"www.example.com\" Path=\"/\" Expires=\"01/01/1999 00:00:00 GMT\""
                " Cookie=\"expired=1\"\r\n"
                " Domain=\"com\" Path=\"/\" Expires=\"01/01/2099 00:00:00 GMT\" Cookie=\"a=1\"\r\n"
                "garbage\r\n"
                " Domain=\"www.example.com\" Path=\"/\" Secure=\"yes\" Expires=\"01/01/2099 "
                "00:00:00 GMT\" Cookie=\"s=1\" Added=\"not a date\"\r\n");
    CCookieStore store;
    ASSERT_EQ(store.Load(Path()), 1);
    EXPECT_TRUE(store.WasLastLoadPartial()); // "garbage" and the domain "com" were refused
    EXPECT_EQ(Sent(store, W, "/"), "id=\"abc\"; s=1");
    EXPECT_EQ(Sent(store, "shop.example.com", "/b/"), "bare=1");
    // A line without the host-only mark, as older copies wrote every one, covers the hosts
    // below its domain.
    EXPECT_EQ(Sent(store, "x.www.example.com", "/"), "id=\"abc\"; s=1");
    // Loading replaces what the store held.
    ASSERT_EQ(store.ParseSetCookie("mine=1", "www.example.com", kAdded), 1);
    ASSERT_EQ(store.Load(Path()), 1);
    EXPECT_EQ(Sent(store, W, "/"), "id=\"abc\"; s=1");
}

// A file that could not be read is never replaced by the empty store its load left.
TEST_F(CookieFileTest, AFailedLoadKeepsTheFile) {
    CCookieStore store;
    EXPECT_EQ(store.Load(Path()), 0); // no file yet: a save may write one
    ASSERT_EQ(store.Save(Path()), 1);
    EXPECT_EQ(ReadWholeFile(Path()), "");
    EXPECT_EQ(store.Load(Path()), 1); // an empty file is an empty store

    const std::string foreign = "not a cookie\r\nnor this\r\n";
    WriteWholeFile(Path(), foreign);
    EXPECT_EQ(store.Load(Path()), 0);
    EXPECT_EQ(store.Save(Path()), 0);
    EXPECT_EQ(ReadWholeFile(Path()), foreign);
    // Once the store has changed, the file moves aside and the store is saved.
    ASSERT_EQ(store.ParseSetCookie("id=7; expires=Thu, 01-Jan-2099 00:00:00 GMT", W, kAdded), 1);
    ASSERT_EQ(store.Save(Path()), 1);
    EXPECT_EQ(ReadWholeFile(Path() + ".bad"), foreign);
    CCookieStore loaded;
    ASSERT_EQ(loaded.Load(Path()), 1);
    EXPECT_EQ(Sent(loaded, W, "/"), "id=7");

    // Something at the path that is no file cannot be read and is not replaced.
    const std::string folder = m_folder / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(store.Load(folder), 0);
    EXPECT_EQ(store.Save(folder), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// Requests on worker threads while the store is saved: every save is a whole file.
TEST_F(CookieFileTest, SavesWhileWorkersSetAndAsk) {
    CCookieStore store;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&store, worker] {
            const std::string host = "w" + std::to_string(worker) + ".example.com";
            for (int i = 0; i < 200; ++i) {
                store.ParseSetCookie("n" + std::to_string(i % 7) + "=" + std::to_string(i) +
                                         "; expires=Thu, 01-Jan-2099 00:00:00 GMT",
                                     host, kAdded);
                Sent(store, host.c_str(), "/");
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(store.Save(Path()), 1);
        CCookieStore loaded;
        ASSERT_EQ(loaded.Load(Path()), 1);
    }
    for (std::thread& worker : workers)
        worker.join();
    ASSERT_EQ(store.Save(Path()), 1);
    CCookieStore loaded;
    ASSERT_EQ(loaded.Load(Path()), 1);
    EXPECT_EQ(Sent(loaded, "w3.example.com", "/"),
              "n0=196; n1=197; n2=198; n3=199; n4=193; n5=194; n6=195");
}

// The process's store through the start-up load and the shut-down save of "Cookies.txt" in the
// data folder.
TEST(CookieFileStartupTest, LoadAtStartAndSaveAtExit) {
    testing::CAppTestEnvironment environment;
    GetCookieStore()->RemoveAll();
    testing::CBroadcastCapture broadcast;
    const std::string path = GetAppIdentity()->GetUserDataFolder(kCookieFileName);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(LoadCookiesFile(), 0); // no file yet
    GetCookieStore()->ParseSetCookie("id=7; expires=Thu, 01-Jan-2099 00:00:00 GMT", W, kAdded);
    GetCookieStore()->ParseSetCookie("session=1", W, kAdded);
    broadcast.Reset();
    ASSERT_EQ(SaveCookiesFile(), 1);
    EXPECT_EQ(broadcast.GetCode(), kBroadcastCookiesSaved);
    EXPECT_EQ(broadcast.GetValue(), GetCookieStore()->GetChangeStamp());
    GetCookieStore()->RemoveAll();
    ASSERT_EQ(LoadCookiesFile(), 1);
    EXPECT_EQ(Sent(*GetCookieStore(), W, "/"), "id=7");

    // A shut-down after a failed load leaves the old file as it was, and says nothing.
    WriteWholeFile(path, "garbage\n");
    EXPECT_EQ(LoadCookiesFile(), 0);
    broadcast.Reset();
    EXPECT_EQ(SaveCookiesFile(), 0);
    EXPECT_EQ(broadcast.GetCode(), 0u);
    EXPECT_EQ(ReadWholeFile(path), "garbage\n");
    GetCookieStore()->RemoveAll();
}

} // namespace
} // namespace tollaven
