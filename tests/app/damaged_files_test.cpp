// Data files that cannot be read whole: the program starts, keeps the file beside as "<name>.bad"
// byte for byte, holds what was readable, and writes a good file at the next save; a file that
// cannot be moved aside is never saved over; a full disk leaves the previous files whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/data_files.h"
#include "net/auth/password_store.h"
#include "net/auth/stored_password_codec.h"
#include "tests/app/host_copy.h"
#include "tests/support/unprivileged.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

std::string Enciphered(const std::string& plain, std::string_view passPhrase) {
    const std::vector<uint8_t> bytes = EncipherPasswordText(plain, passPhrase);
    return std::string(bytes.begin(), bytes.end());
}

std::string PasswordLine(const char* key, const char* password) {
    return std::string("rs=\"") + key + "\" ps=\"" + EncodeStoredPassword(password) + "\"\r\n";
}

constexpr const char* kCookieLine =
    " Domain=\"example.com\" Path=\"/\" Secure=\"0\" Expires=\"01/01/2099 "
    "00:00:00 GMT\" Cookie=\"id=7\" Added=\"01/01/2026 00:00:00\"\r\n";

constexpr const char* kTwoHistoryEntries =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<History>\r\n"
    "  X-History\r\n"
    "  <Item URI=\"http://example.com/one\">Item 1</Item>\r\n"
    "  <Item URI=\"http://example.com/tw";

using DamagedFilesTest = testing::CCopiesTest;

TEST_F(DamagedFilesTest, ADamagedFileIsKeptAsideAndItsReadablePartStays) {
    const std::string cutShort =
        Enciphered("OK \r\n" + PasswordLine("http://a@h/", "one") +
                       PasswordLine("http://b@h/", "a-much-longer-password-text"),
                   "");
    struct SCase {
        const char* what;
        const char* file;
        std::string content;
        const char* cookies;  // sent to example.com once loaded
        const char* password; // of http://a@h/ once loaded
        const char* command;  // a change before the exit, or ""
    } cases[] = {
        {"passwords under another key", "Passwords.bf",
         Enciphered("OK \r\n" + PasswordLine("http://a@h/", "one"), "other"), "", "", ""},
        {"passwords cut short", "Passwords.bf", cutShort.substr(0, cutShort.size() - 13), "", "one",
         ""},
        {"cookies of binary junk", "Cookies.txt", std::string("\x00\x01\xff\xfe junk\x00\r\n", 12),
         "", "", ""},
        {"cookies with one bad line", "Cookies.txt", std::string(kCookieLine) + "garbage\r\n",
         "id=7", "", ""},
        {"history cut mid-element", "History.xml", kTwoHistoryEntries, "", "",
         "history http://example.com/three"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DataFolder());
        fs::create_directories(DataFolder());
        testing::WriteWholeFile(DataFile(c.file), c.content);
        {
            testing::CHostCopy copy;
            ASSERT_TRUE(copy.StartReady(m_root));
            EXPECT_EQ(testing::ReadWholeFile(DataFile(std::string(c.file) + ".bad")), c.content);
            copy.Send("show example.com http://a@h/ 0");
            EXPECT_EQ(copy.WaitForLine("cookies"), std::string("cookies ") + c.cookies);
            EXPECT_EQ(copy.WaitForLine("password"), std::string("password ") + c.password);
            if (c.command[0] != '\0')
                copy.Send(c.command);
            ASSERT_EQ(copy.Quit(), 0);
        }
        ASSERT_TRUE(fs::exists(DataFile(c.file)));
        // The file written at the exit loads whole: no second copy is moved aside.
        testing::CHostCopy again;
        ASSERT_TRUE(again.StartReady(m_root));
        ASSERT_EQ(again.Quit(), 0);
        EXPECT_FALSE(fs::exists(DataFile(std::string(c.file) + "(2).bad")));
        EXPECT_EQ(testing::ReadWholeFile(DataFile(std::string(c.file) + ".bad")), c.content);
    }
    // What the history kept of its file came back with the new entry.
    const std::string history = testing::ReadWholeFile(DataFile("History.xml"));
    EXPECT_NE(history.find("http://example.com/one"), std::string::npos) << history;
    EXPECT_NE(history.find("http://example.com/three"), std::string::npos) << history;
}

// A history list is saved only when it changes: what a damaged file still held is written back
// at start-up, so that the next start has it even when nothing was added meanwhile.
TEST_F(DamagedFilesTest, WhatADamagedHistoryHeldIsWrittenBackAtStartUp) {
    const struct {
        const char* file;
        const char* attribute;
    } lists[] = {{"History.xml", "URI"}, {"FindHistory.xml", "w"}};
    auto cutShort = [](const std::string& attribute) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<History>\r\n  X-History\r\n"
               "  <Item " +
               attribute + "=\"kept entry\">Item 1</Item>\r\n  <Item " + attribute + "=\"cut ent";
    };
    fs::create_directories(DataFolder());
    for (const auto& list : lists)
        testing::WriteWholeFile(DataFile(list.file), cutShort(list.attribute));
    for (int start = 0; start < 2; ++start) {
        testing::CHostCopy copy;
        ASSERT_TRUE(copy.StartReady(m_root));
        ASSERT_EQ(copy.Quit(), 0);
        for (const auto& list : lists) {
            SCOPED_TRACE(list.file);
            const std::string text = testing::ReadWholeFile(DataFile(list.file));
            EXPECT_NE(text.find(std::string(list.attribute) + "=\"kept entry\""), std::string::npos)
                << text;
            EXPECT_EQ(text.find("cut ent"), std::string::npos) << text;
            EXPECT_EQ(testing::ReadWholeFile(DataFile(std::string(list.file) + ".bad")),
                      cutShort(list.attribute));
            EXPECT_FALSE(fs::exists(DataFile(std::string(list.file) + "(2).bad")));
        }
    }
}

TEST_F(DamagedFilesTest, AFailedFileThatCannotBeMovedAsideIsNeverSavedOver) {
    // The folder is closed for writing: root would pass that, so the check runs as nobody.
    const std::string folder = m_root + "/locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/Cookies.txt";
    testing::WriteWholeFile(path, "junk");
    ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);
    if (testing::IsRoot()) {
        ASSERT_EQ(::chown(folder.c_str(), testing::kNobodyUser, testing::kNobodyGroup), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    const int answer = testing::RunUnprivileged([&path] {
        if (LoadDataFile(path, [] { return std::string("it is junk"); }) != EDataFileLoad::kFailed)
            return 1;
        bool saved = false;
        if (SaveDataFile(path, [&saved] { return saved = true; }) || saved)
            return 2;
        return 0;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(testing::ReadWholeFile(path), "junk");
    ::chmod(folder.c_str(), 0700);
}

TEST_F(DamagedFilesTest, SavesIntoAFullDiskLeaveThePreviousFilesWhole) {
    {
        testing::CHostCopy copy;
        ASSERT_TRUE(copy.StartReady(m_root));
        copy.Send("cookie example.com id=7; expires=Thu, 01-Jan-2099 00:00:00 GMT");
        copy.Send("password http://a@h/ one");
        copy.Send("history http://example.com/one");
        ASSERT_EQ(copy.Quit(), 0);
    }
    // Move the files onto a small tmpfs, then fill it.
    const std::string saved = m_root + "/saved";
    fs::rename(DataFolder(), saved);
    testing::CSmallFileSystem disk;
    std::string why;
    if (!disk.Mount(m_root + "/home/data", 256 * 1024, why)) {
        if (testing::IsContinuousIntegration())
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    fs::create_directories(DataFolder());
    fs::permissions(DataFolder(), fs::perms::owner_all);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(saved)) {
        fs::copy_file(entry.path(), DataFile(entry.path().filename()));
        names.push_back(entry.path().filename());
    }
    testing::WriteWholeFile(m_root + "/home/data/filler", std::string(1024 * 1024, 'x'));
    {
        testing::CHostCopy copy;
        ASSERT_TRUE(copy.StartReady(m_root));
        copy.Send("cookie example.com more=1; expires=Thu, 01-Jan-2099 00:00:00 GMT");
        copy.Send("password http://b@h/ two");
        copy.Send("history http://example.com/two");
        copy.Send("setting 28672 9");
        ASSERT_EQ(copy.Quit(), 0);
    }
    for (const std::string& name : names)
        EXPECT_EQ(testing::ReadWholeFile(DataFile(name)),
                  testing::ReadWholeFile(saved + "/" + name))
            << name;
}

} // namespace
} // namespace tollaven
