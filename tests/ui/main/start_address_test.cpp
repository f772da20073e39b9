// Typed start addresses as a download gets them: the password out of the address and into
// the store, "$" kept as the ask-me marker, and no address refused.

#include <gtest/gtest.h>

#include "ui/main/start_address.h"

namespace tollaven {
namespace {

TEST(StartAddress, CredentialsLeaveTheAddress) {
    struct SCase {
        const char* typed;
        bool parses;
        const char* address;
        const char* key; // null: nothing for the store
        const char* password;
    };
    const SCase cases[] = {
        {"http://www.example.org/a/b.html", true, "http://www.example.org/a/b.html", nullptr,
         nullptr},
        {"ftp://user:secret@ftp.example.net/pub/", true, "ftp://user@ftp.example.net/pub/",
         "ftp://user@ftp.example.net", "secret"},
        {"ftp://$:x@h.example/p/", true, "ftp://$@h.example/p/", nullptr, nullptr},
        {"ftp://user:$@h.example/p/", true, "ftp://user:$@h.example/p/", nullptr, nullptr},
        {"http://:secret@h.example/", true, "http://h.example/", nullptr, nullptr},
        {"http://", false, "http://", nullptr, nullptr},
        {"", false, "", nullptr, nullptr},
        {"::::", false, "::::", nullptr, nullptr},
        {"ftp://user@h.example/p/", true, "ftp://user@h.example/p/", nullptr, nullptr},
        {"http://user:p%40ss@h.example:8080/x", true, "http://user@h.example:8080/x",
         "http://user@h.example:8080", "p%40ss"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.typed);
        std::string address = test.typed;
        std::optional<SStartPassword> password;
        ASSERT_EQ(PrepareRemoteStartAddress(address, password), test.parses);
        EXPECT_EQ(address, test.address);
        ASSERT_EQ(password.has_value(), test.key != nullptr);
        if (password) {
            EXPECT_EQ(password->key, test.key);
            EXPECT_EQ(password->password, test.password);
        }
    }
}

} // namespace
} // namespace tollaven
