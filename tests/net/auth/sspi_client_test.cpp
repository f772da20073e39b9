#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/codec/base64.h"
#include "core/text/text_split.h"
#include "net/auth/sspi_client.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/last_error.h"
#include "platform/security/ntlm_message.h"
#include "platform/security/spnego_token.h"
#include "tests/peers/apache_peer.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

using testing::FromHex;

TEST(SspiClientTest, ParseDomainUserForms) {
    struct SCase {
        const char* text;
        bool ok;
        const char* user;
        const char* domain;
    } cases[] = {
        {"CORP\\alice", true, "alice", "CORP"},
        {"CORP/alice", true, "alice", "CORP"},
        {"alice@CORP", true, "alice", "CORP"},
        {"alice", true, "alice", ""},
        {"\\alice", true, "alice", ""},
        // The first slash or backslash wins over an '@'.
        {"CORP\\alice@example.org", true, "alice@example.org", "CORP"},
        {"CORP\\", false, "", "CORP"},
        {"CORP\\\\", false, "\\", "CORP"},
        {"CORP//", false, "/", "CORP"},
        {"@CORP", false, "", "CORP"},
    };
    for (const SCase& c : cases) {
        SetThreadLastError(0);
        std::string user = "old", domain = "old";
        EXPECT_EQ(ParseDomainUser(c.text, user, domain), c.ok) << c.text;
        EXPECT_EQ(user, c.user) << c.text;
        EXPECT_EQ(domain, c.domain) << c.text;
        EXPECT_EQ(GetThreadLastError(), c.ok ? 0u : kErrorInvalidParameter) << c.text;
    }
}

TEST(SspiClientTest, CredentialsThatCannotBeHeld) {
    struct SCase {
        const char* user;
        const char* package;
        uint32_t error;
    } cases[] = {
        // Linux has no logged-on domain credentials to fall back on.
        {"", "NTLM", static_cast<uint32_t>(SEC_E_NO_CREDENTIALS)},
        {"CORP\\", "NTLM", kErrorInvalidParameter},
        {"alice", "Kerberos", static_cast<uint32_t>(SEC_E_SECPKG_NOT_FOUND)},
    };
    for (const SCase& c : cases) {
        CSspiClient client;
        ASSERT_TRUE(client.AcquireCredentials("bob", "pw", "NTLM"));
        EXPECT_FALSE(client.AcquireCredentials(c.user, "secret", c.package)) << c.user;
        EXPECT_EQ(GetThreadLastError(), c.error) << c.user;
        EXPECT_FALSE(client.IsReady()) << c.user;
        std::string out = "kept";
        EXPECT_FALSE(client.GetAuthToken(out, false, c.package)) << c.user;
    }
}

std::vector<uint8_t> DecodeToken(const std::string& value, const std::string& package) {
    EXPECT_EQ(value.substr(0, package.size() + 1), package + " ");
    std::vector<uint8_t> token;
    EXPECT_TRUE(Base64Decode(value.substr(package.size() + 1), token)) << value;
    return token;
}

TEST(SspiClientTest, FirstTokenOfEachPackage) {
    for (const char* package : {"NTLM", "Negotiate"}) {
        CSspiClient client;
        ASSERT_TRUE(client.AcquireCredentials("CORP\\alice", "Secret1", package));
        EXPECT_TRUE(client.IsReady());
        std::string out;
        ASSERT_TRUE(client.GetAuthToken(out, false, package));
        std::vector<uint8_t> expected = BuildNtlmNegotiate();
        if (std::string(package) == "Negotiate")
            expected = BuildNegTokenInit(expected);
        EXPECT_EQ(DecodeToken(out, package), expected);
    }
}

std::vector<uint8_t> Der(uint8_t tag, std::vector<uint8_t> content) {
    std::vector<uint8_t> out = {tag};
    if (content.size() >= 0x80)
        out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A server's SPNEGO answer around a token: the state (1, accept-incomplete, by default) and
// the NTLMSSP mechanism.
std::vector<uint8_t> NegotiateAnswer(const std::vector<uint8_t>& token, uint8_t state = 1) {
    std::vector<uint8_t> fields = Der(0xA0, Der(0x0A, {state}));
    std::vector<uint8_t> mech =
        Der(0xA1, Der(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0A}));
    std::vector<uint8_t> response = Der(0xA2, Der(0x04, token));
    fields.insert(fields.end(), mech.begin(), mech.end());
    fields.insert(fields.end(), response.begin(), response.end());
    return Der(0xA1, Der(0x30, fields));
}

const std::vector<uint8_t> kChallenge = FromHex(
    "4e544c4d53535000 02000000 0c000c00 38000000 33828ae2 0123456789abcdef 0000000000000000"
    "24002400 44000000 060070170000000f 53006500720076006500720002000c0044006f006d00610069006e00"
    "01000c005300650072007600650072000000 0000");

TEST(SspiClientTest, AnswersAChallengeOnceForEachPackage) {
    for (std::string package : {"NTLM", "Negotiate"}) {
        bool negotiate = package == "Negotiate";
        CSspiClient client;
        ASSERT_TRUE(client.AcquireCredentials("CORP\\alice", "Secret1", package));
        std::string out;
        ASSERT_TRUE(client.GetAuthToken(out, false, package));
        std::vector<uint8_t> challenge = negotiate ? NegotiateAnswer(kChallenge) : kChallenge;
        ASSERT_TRUE(client.GetAuthToken(out, true, package + "  " + Base64Encode(challenge) + " "));
        std::vector<uint8_t> token = DecodeToken(out, package);
        if (negotiate) {
            // The client's NegTokenResp parses with our own reader once its tag is the same.
            CNegTokenResp response;
            ASSERT_TRUE(ParseNegTokenResp(token, response));
            token = response.responseToken;
        }
        ASSERT_GE(token.size(), 72u);
        EXPECT_EQ(token[8], 3) << "an AUTHENTICATE message";
        // The exchange is over: a further challenge has nothing to continue.
        EXPECT_FALSE(client.GetAuthToken(out, true, package + " " + Base64Encode(challenge)));
        EXPECT_EQ(GetThreadLastError(), static_cast<uint32_t>(SEC_E_OUT_OF_SEQUENCE));
    }
}

TEST(SspiClientTest, HostileChallengesFailWithInvalidToken) {
    std::vector<uint8_t> cut(kChallenge.begin(), kChallenge.begin() + 60);
    struct SCase {
        const char* what;
        const char* package;
        std::string challenge;
        uint32_t error;
    } cases[] = {
        {"no token", "NTLM", "NTLM", static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"three characters are no token", "NTLM", "NTLM TlR",
         static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"not Base64", "NTLM", "NTLM TlRMTV*TU1AAAA", static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"a cut challenge", "NTLM", "NTLM " + Base64Encode(cut),
         static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"NTLM without SPNEGO", "Negotiate", "Negotiate " + Base64Encode(kChallenge),
         static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"SPNEGO around a cut challenge", "Negotiate",
         "Negotiate " + Base64Encode(NegotiateAnswer(cut)),
         static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"SPNEGO accept-completed", "Negotiate",
         "Negotiate " + Base64Encode(NegotiateAnswer(kChallenge, 0)),
         static_cast<uint32_t>(SEC_E_INVALID_TOKEN)},
        {"SPNEGO reject", "Negotiate", "Negotiate " + Base64Encode(NegotiateAnswer(kChallenge, 2)),
         kErrorLogonFailure},
        {"a package we do not have", "NTLM", "Kerberos " + Base64Encode(kChallenge),
         static_cast<uint32_t>(SEC_E_SECPKG_NOT_FOUND)},
    };
    for (const SCase& c : cases) {
        CSspiClient client;
        ASSERT_TRUE(client.AcquireCredentials("alice", "Secret1", c.package));
        std::string out;
        ASSERT_TRUE(client.GetAuthToken(out, false, c.package));
        out = "kept";
        EXPECT_FALSE(client.GetAuthToken(out, true, c.challenge)) << c.what;
        EXPECT_EQ(GetThreadLastError(), c.error) << c.what;
    }
}

// One kept-alive HTTP connection to the peer, enough to carry an NTLM or Negotiate exchange.
class CRawHttpConnection {
public:
    explicit CRawHttpConnection(uint16_t port) : m_fd(testing::ConnectRawClient(port)) {
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~CRawHttpConnection() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Sends a GET for the protected page and reads the answer: its status, and the
    // "WWW-Authenticate:" values in `challenges`. 0 when the connection fails.
    int Get(const std::string& authorization, std::vector<std::string>& challenges) {
        std::string request = "GET /auth/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!authorization.empty())
            request += "Authorization: " + authorization + "\r\n";
        request += "\r\n";
        if (m_fd < 0 || ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                            static_cast<ssize_t>(request.size()))
            return 0;
        size_t headEnd;
        while ((headEnd = m_received.find("\r\n\r\n")) == std::string::npos) {
            if (!Receive())
                return 0;
        }
        std::string head = m_received.substr(0, headEnd + 2);
        m_received.erase(0, headEnd + 4);
        challenges.clear();
        size_t contentLength = 0;
        for (size_t at = head.find("\r\n") + 2; at < head.size();) {
            size_t end = head.find("\r\n", at);
            std::string line = head.substr(at, end - at);
            at = end + 2;
            size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::string value(TrimWhiteSpace(std::string_view(line).substr(colon + 1)));
            if (EqualsNoCase(name, "WWW-Authenticate"))
                challenges.push_back(value);
            else if (EqualsNoCase(name, "Content-Length"))
                contentLength = std::stoul(value);
        }
        while (m_received.size() < contentLength) {
            if (!Receive())
                return 0;
        }
        m_received.erase(0, contentLength);
        return std::stoi(head.substr(9, 3));
    }

private:
    bool Receive() {
        char buffer[4096];
        ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        m_received.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int m_fd;
    std::string m_received;
};

class SspiClientServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_peer = std::make_unique<testing::CApachePeer>();
        s_started = s_peer->Start("CORP:alice:Secret1\n");
    }
    static void TearDownTestSuite() { s_peer.reset(); }

    void SetUp() override {
        if (!testing::CApachePeer::FindMissing().empty())
            TOLLAVEN_MISSING_PEER(testing::CApachePeer::FindMissing());
        ASSERT_TRUE(s_started) << s_peer->GetError();
    }

    // Runs a whole login over one connection: the bare request, the first token, the answer
    // to the server's challenge. The status of the last answer, or 0.
    static int LogIn(const std::string& package, const std::string& user,
                     const std::string& password) {
        CRawHttpConnection connection(s_peer->Port());
        std::vector<std::string> challenges;
        if (connection.Get("", challenges) != 401)
            return 0;
        std::string offered;
        for (const std::string& challenge : challenges) {
            if (FindFirstWord(challenge) == package)
                offered = challenge;
        }
        CSspiClient client;
        std::string authorization;
        if (offered.empty() || !client.AcquireCredentials(user, password, package) ||
            !client.GetAuthToken(authorization, false, offered))
            return 0;
        int status = connection.Get(authorization, challenges);
        if (status != 401 || challenges.size() != 1)
            return status;
        if (!client.GetAuthToken(authorization, true, challenges[0]))
            return 0;
        return connection.Get(authorization, challenges);
    }

    static inline std::unique_ptr<testing::CApachePeer> s_peer;
    static inline bool s_started = false;
};

TEST_F(SspiClientServerTest, ServerAcceptsOurLogins) {
    struct SCase {
        const char* package;
        const char* user;
        const char* password;
        int status;
    } cases[] = {
        {"NTLM", "CORP\\alice", "Secret1", 200},    {"Negotiate", "CORP\\alice", "Secret1", 200},
        {"NTLM", "alice@CORP", "Secret1", 200},     {"NTLM", "alice", "Secret1", 200},
        {"Negotiate", "alice", "Secret1", 200},     {"NTLM", "CORP\\alice", "wrong", 401},
        {"Negotiate", "CORP\\alice", "wrong", 401},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(LogIn(c.package, c.user, c.password), c.status)
            << c.package << " " << c.user << " " << c.password << "\n"
            << s_peer->ErrorLog();
    }
}

} // namespace
} // namespace tollaven
