#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/codec/blowfish.h"
#include "core/settings/app_identity.h"
#include "core/settings/data_broadcast.h"
#include "net/auth/password_file.h"
#include "net/auth/password_store.h"
#include "net/auth/proxy_password.h"
#include "net/auth/stored_password_codec.h"
#include "platform/kernel/ascii.h"
#include "tests/core/files/file_system_test_support.h"
#include "tests/core/settings/app_environment_test_support.h"
#include "tests/support/broadcast_capture.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct SCollector : IPasswordVisitor {
    void VisitPassword(const std::string& key, const std::string& password) override {
        entries.push_back(key + "=" + password);
    }
    std::vector<std::string> entries;
};

std::vector<std::string> EntriesOf(CPasswordStore& store) {
    SCollector collector;
    store.Enumerate(collector);
    return collector.entries;
}

TEST(StoredPasswordCodecTest, RoundTripsAndStaysWithinLettersDigitsAndEscapes) {
    const std::string forty(40, 'x');
    for (std::string password :
         {std::string(), std::string("a"), std::string(27, '7'), std::string(28, 'q'), forty,
          std::string("pässwörd \"quoted\" \\ = ü"), std::string("\x01\xff\x7f tab\t", 8)}) {
        const std::string encoded = EncodeStoredPassword(password);
        for (char c : encoded)
            EXPECT_TRUE(IsAsciiAlnum(c) || c == '\\') << encoded;
        EXPECT_GE(encoded.size(), 28u);
        EXPECT_EQ(DecodeStoredPassword(encoded), password);
    }
    // Different passwords look different, and the padding hides a short one's length.
    EXPECT_NE(EncodeStoredPassword("a"), EncodeStoredPassword("b"));
}

// Saved files depend on the key material: a change to it would lose every stored password.
TEST(StoredPasswordCodecTest, TheKeyMaterialNeverChanges) {
    EXPECT_EQ(EncodeStoredPassword("Secret1"),
              R"(\05\uA\uNF0G\22\7A\uFyP\8BaBj\25n\uuh\06\7FS\403hN\u8\03)");
    EXPECT_EQ(testing::ToHex(EncipherPasswordText("OK \r\n", "")), "d781b2b18186db81");
}

TEST(StoredPasswordCodecTest, BrokenEscapesStayInsideTheText) {
    for (std::string text : {"", "\\", "\\4", "abc\\", "abc\\G1", "\\\\\\"}) {
        const std::string decoded = DecodeStoredPassword(text);
        EXPECT_LE(decoded.size(), text.size()) << text;
    }
}

class PasswordStoreTest : public ::testing::Test {
protected:
    std::string Path() const { return m_folder / "Passwords.bf"; }

    CTempFolder m_folder;
    CPasswordStore m_store;
};

TEST_F(PasswordStoreTest, KeysThatDifferInCaseShareAnEntry) {
    EXPECT_EQ(m_store.SetPassword("http://Bob@Example.org", "one"), 1);
    EXPECT_EQ(m_store.SetPassword("HTTP://bob@example.ORG", "two"), 1);
    std::string password;
    EXPECT_EQ(m_store.Lookup("http://BOB@example.org", password), 1);
    EXPECT_EQ(password, "two");
    EXPECT_EQ(EntriesOf(m_store), std::vector<std::string>{"http://bob@example.org=two"});
    m_store.GetPassword(password, "HTTP://BOB@EXAMPLE.ORG");
    EXPECT_EQ(password, "two");
    EXPECT_EQ(m_store.Remove("http://bob@EXAMPLE.org"), 1);
    EXPECT_EQ(m_store.Lookup("http://bob@example.org", password), 0);
    EXPECT_EQ(password, "");
}

TEST_F(PasswordStoreTest, KeysThatWouldBreakTheFileAreRefused) {
    const uint32_t stamp = m_store.GetChangeStamp();
    for (std::string key :
         {std::string(), std::string("http://a\"b@h"), std::string("http://a@h\r\nrs=\"x"),
          std::string("http://a@h\n"), std::string("http://a\0@h", 11)}) {
        EXPECT_EQ(m_store.SetPassword(key, "pw"), 0) << key;
    }
    EXPECT_EQ(m_store.GetChangeStamp(), stamp);
    EXPECT_TRUE(EntriesOf(m_store).empty());
    EXPECT_EQ(m_store.Remove(""), 0);
}

TEST_F(PasswordStoreTest, PasswordsSurviveTheFile) {
    const std::vector<std::string> passwords = {"",
                                                "1",
                                                std::string(27, 'a'),
                                                std::string(28, 'b'),
                                                "0123456789012345678901234567890123456789",
                                                "pässwörd: ü \" \\ ="};
    for (size_t i = 0; i < passwords.size(); ++i)
        ASSERT_EQ(m_store.SetPassword("ftp://user" + std::to_string(i) + "@host", passwords[i]), 1);
    ASSERT_TRUE(m_store.IsModified());
    ASSERT_EQ(m_store.WriteFile(Path(), ""), 1);
    EXPECT_FALSE(m_store.IsModified());
    struct stat info {};
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size % 8, 0);
    // Nothing of the text shows in the file.
    const std::string file = ReadWholeFile(Path());
    EXPECT_EQ(file.find("user0"), std::string::npos);
    EXPECT_EQ(file.find("OK"), std::string::npos);

    CPasswordStore loaded;
    bool undecipherable = true;
    ASSERT_EQ(loaded.ReadFile(Path(), "", &undecipherable), 1);
    EXPECT_FALSE(undecipherable);
    EXPECT_TRUE(loaded.GetFileTime().IsValid());
    for (size_t i = 0; i < passwords.size(); ++i) {
        std::string password = "old";
        EXPECT_EQ(loaded.Lookup("ftp://USER" + std::to_string(i) + "@host", password), 1);
        EXPECT_EQ(password, passwords[i]);
    }
    EXPECT_EQ(EntriesOf(loaded).size(), passwords.size());

    // A pass phrase folds into the key: the file reads back only with the same one.
    ASSERT_EQ(m_store.WriteFile(Path(), "phrase"), 1);
    CPasswordStore again;
    ASSERT_EQ(again.ReadFile(Path(), "phrase", &undecipherable), 1);
    EXPECT_EQ(EntriesOf(again), EntriesOf(loaded));
}

TEST_F(PasswordStoreTest, FilesThatAreNotOursLeaveTheStoreEmpty) {
    CPasswordStore writer;
    writer.SetPassword("http://a@h", "secret");
    ASSERT_EQ(writer.WriteFile(Path(), ""), 1);
    const std::string good = ReadWholeFile(Path());
    struct SCase {
        const char* what;
        std::string content;
        const char* passPhrase;
        bool undecipherable;
    } cases[] = {
        {"12 bytes", good.substr(0, 12), "", false},
        {"empty", "", "", false},
        {"another pass phrase", good, "other", true},
        {"garbage blocks", std::string(64, 'G'), "", true},
        // The first byte alone would pass: "OK" is asked for as a whole line.
        {"a text starting O", Bytes(EncipherPasswordText("OX \r\nrs=\"k\" ps=\"v\"\r\n", "")), "",
         true},
    };
    for (const SCase& c : cases) {
        WriteWholeFile(Path(), c.content);
        CPasswordStore store;
        store.SetPassword("http://kept@h", "x");
        bool undecipherable = !c.undecipherable;
        EXPECT_EQ(store.ReadFile(Path(), c.passPhrase, &undecipherable), 0) << c.what;
        EXPECT_EQ(undecipherable, c.undecipherable) << c.what;
        EXPECT_TRUE(EntriesOf(store).empty()) << c.what;
    }
    CPasswordStore missing;
    EXPECT_EQ(missing.ReadFile(m_folder / "none.bf", "", nullptr), 0);
}

// A file cut short keeps the whole lines before the cut, never a password cut in two, and
// says it was cut.
TEST_F(PasswordStoreTest, AFileCutShortKeepsItsWholeLines) {
    const std::string plain = "OK \r\nrs=\"http://a@h\" ps=\"" + EncodeStoredPassword("one") +
                              "\"\r\nrs=\"http://b@h\" ps=\"" +
                              EncodeStoredPassword("a rather long second password") + "\"\r\n";
    const std::string whole = Bytes(EncipherPasswordText(plain, ""));
    struct SCase {
        const char* what;
        size_t cut; // bytes taken off the end
    } cases[] = {
        {"inside a block", 13},
        {"at a block boundary, inside the last line", 16},
    };
    for (const SCase& c : cases) {
        WriteWholeFile(Path(), whole.substr(0, whole.size() - c.cut));
        CPasswordStore store;
        EXPECT_EQ(store.ReadFile(Path(), "", nullptr), 0) << c.what;
        EXPECT_TRUE(store.WasLastReadCutShort()) << c.what;
        EXPECT_EQ(EntriesOf(store), std::vector<std::string>{"http://a@h=one"}) << c.what;
    }
    WriteWholeFile(Path(), whole);
    CPasswordStore store;
    EXPECT_EQ(store.ReadFile(Path(), "", nullptr), 1);
    EXPECT_FALSE(store.WasLastReadCutShort());
}

// A store that failed to load must not replace the file it could not read: unchanged, it is
// not saved at all; changed, the old file is kept aside first.
TEST_F(PasswordStoreTest, AFailedLoadKeepsTheOldFile) {
    const std::string foreign = Bytes(EncipherPasswordText("OK \r\nrs=\"a\" ps=\"b\"\r\n", "k"));
    WriteWholeFile(Path(), foreign);
    CPasswordStore store;
    bool undecipherable = false;
    ASSERT_EQ(store.ReadFile(Path(), "", &undecipherable), 0);
    ASSERT_TRUE(undecipherable);
    EXPECT_EQ(store.WriteFile(Path(), ""), 0);
    EXPECT_EQ(ReadWholeFile(Path()), foreign);

    store.SetPassword("http://new@h", "pw");
    ASSERT_EQ(store.WriteFile(Path(), ""), 1);
    EXPECT_EQ(ReadWholeFile(Path() + ".bad"), foreign);
    CPasswordStore loaded;
    ASSERT_EQ(loaded.ReadFile(Path(), "", nullptr), 1);
    EXPECT_EQ(EntriesOf(loaded), std::vector<std::string>{"http://new@h=pw"});
}

TEST_F(PasswordStoreTest, ASaveIntoAFolderThatCannotBeWrittenLeavesTheOldFileWhole) {
    CPasswordStore writer;
    writer.SetPassword("http://a@h", "first");
    ASSERT_EQ(writer.WriteFile(Path(), ""), 1);
    const std::string before = ReadWholeFile(Path());
    ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(m_folder.GetPath().c_str(), 0555), 0);
    const std::string path = Path();
    const int answer = testing::RunUnprivileged([&] {
        CPasswordStore store;
        store.SetPassword("http://a@h", "second");
        return store.WriteFile(path, "");
    });
    ::chmod(m_folder.GetPath().c_str(), 0755);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadWholeFile(Path()), before);
}

// The process's store through the start-up load and the shut-down save of "Passwords.bf" in
// the data folder.
TEST(PasswordFileTest, LoadAtStartAndSaveAtExit) {
    testing::CAppTestEnvironment environment;
    GetPasswordStore()->RemoveAll();
    testing::CBroadcastCapture broadcast;
    const std::string path = GetAppIdentity()->GetUserDataFolder(kPasswordFileName);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(LoadPasswordsFile(), 0); // no file yet
    GetPasswordStore()->SetPassword("http://bob@example.org", "pw");
    broadcast.Reset();
    ASSERT_EQ(SavePasswordsFile(), 1);
    EXPECT_EQ(broadcast.GetCode(), kBroadcastPasswordsSaved);
    EXPECT_EQ(broadcast.GetValue(), GetPasswordStore()->GetChangeStamp());
    GetPasswordStore()->RemoveAll();
    ASSERT_EQ(LoadPasswordsFile(), 1);
    std::string password;
    EXPECT_EQ(GetPasswordStore()->Lookup("http://bob@example.org", password), 1);
    EXPECT_EQ(password, "pw");

    // A shut-down after a failed load leaves the old file as it was, and says nothing.
    WriteWholeFile(path, std::string(24, 'z'));
    EXPECT_EQ(LoadPasswordsFile(), 0);
    broadcast.Reset();
    EXPECT_EQ(SavePasswordsFile(), 0);
    EXPECT_EQ(broadcast.GetCode(), 0u);
    EXPECT_EQ(ReadWholeFile(path), std::string(24, 'z'));
    GetPasswordStore()->RemoveAll();
}

TEST(ProxyPasswordTest, AUserWithoutPasswordTakesTheStoredOne) {
    CPasswordStore store;
    store.SetPassword("socks5://Carol@Proxy.example:1081", "stored");
    store.SetPassword("socks5://dave@proxy.example", "default-port");
    struct SCase {
        const char* address;
        const char* password;
    } cases[] = {
        {"socks5://carol@proxy.example:1081", "stored"},
        {"SOCKS5://CAROL@PROXY.EXAMPLE:1081/ignored", "stored"},
        {"socks5://carol:own@proxy.example:1081", "own"},
        {"socks5://dave@proxy.example:1080", "default-port"},
        {"socks5://proxy.example:1081", ""},
        {"socks5://erin@proxy.example:1081", ""},
        {"not an address", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LookupProxyPassword(c.address, &store), c.password) << c.address;
}

} // namespace
} // namespace tollaven
