/*
 * Drives the security provider as a client would: acquire credentials, run a step of
 * InitializeSecurityContext, complete and delete the context. The fixture holds the credentials,
 * context and output buffer that Step passes to each call, so the context of one step can be
 * handed to the next. Failures are told apart by their status codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/security/ntlm_message.h"
#include "platform/security/security_provider.h"

namespace tollaven {
namespace {

TEST(SecurityProviderTest, PackagesOnOffer) {
    CSecPkgInfo info;
    ASSERT_EQ(QuerySecurityPackageInfo("NTLM", info), SEC_E_OK);
    EXPECT_EQ(info.name, "NTLM");
    // Saved here because the next query overwrites info.
    size_t ntlmMaxToken = info.maxToken;
    ASSERT_EQ(QuerySecurityPackageInfo("Negotiate", info), SEC_E_OK);
    EXPECT_EQ(info.name, "Negotiate");
    EXPECT_GT(info.maxToken, ntlmMaxToken) << "room for the SPNEGO framing";
    EXPECT_EQ(QuerySecurityPackageInfo("Kerberos", info), SEC_E_SECPKG_NOT_FOUND);
}

class SecurityProviderStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The identity ends with SetUp while the tests use the handle afterwards, so the
        // credentials must not refer back to it.
        CAuthIdentity identity{"alice", "CORP", "Secret1"};
        ASSERT_EQ(AcquireCredentialsHandle("NTLM", &identity, m_credentials), SEC_E_OK);
    }

    // A null old starts a new context, a non-null one continues it. The buffer is zeroed each
    // time, and its size is the room offered to the call.
    int32_t Step(CtxtHandle* old, std::span<const uint8_t> input, size_t outputSize = 4096) {
        m_output.assign(outputSize, 0);
        return InitializeSecurityContext(m_credentials, old, input, m_context, m_output, m_length);
    }

    CredHandle m_credentials;
    CtxtHandle m_context;
    std::vector<uint8_t> m_output;
    size_t m_length = 0;
};

TEST_F(SecurityProviderStepTest, FirstStepWritesNegotiateAndWantsMore) {
    ASSERT_EQ(Step(nullptr, {}), SEC_I_CONTINUE_NEEDED);
    m_output.resize(m_length);
    EXPECT_EQ(m_output, BuildNtlmNegotiate());
    EXPECT_EQ(CompleteAuthToken(m_context), SEC_E_OK);
    EXPECT_EQ(DeleteSecurityContext(m_context), SEC_E_OK);
    EXPECT_EQ(DeleteSecurityContext(m_context), SEC_E_INVALID_HANDLE);
    EXPECT_EQ(CompleteAuthToken(m_context), SEC_E_INVALID_HANDLE);
}

TEST_F(SecurityProviderStepTest, StepsThatCannotRun) {
    // A token that does not fit the caller's buffer is not cut.
    EXPECT_EQ(Step(nullptr, {}, 39), SEC_E_BUFFER_TOO_SMALL);
    // 39 is one byte short of the 40-byte negotiate message.
    EXPECT_EQ(m_length, 0u);
    // Continuing needs a context and a token.
    CtxtHandle none;
    const uint8_t token[] = {1};
    EXPECT_EQ(Step(&none, token), SEC_E_INVALID_HANDLE);
    ASSERT_EQ(Step(nullptr, {}), SEC_I_CONTINUE_NEEDED);
    EXPECT_EQ(Step(&m_context, {}), SEC_E_INVALID_TOKEN);
    // The status is an invalid token, not an invalid handle: the refusal just before left the
    // context in place.
    EXPECT_EQ(Step(&m_context, token), SEC_E_INVALID_TOKEN);
    // Released credentials hold nothing to log in with.
    EXPECT_EQ(FreeCredentialsHandle(m_credentials), SEC_E_OK);
    EXPECT_EQ(FreeCredentialsHandle(m_credentials), SEC_E_INVALID_HANDLE);
    EXPECT_EQ(Step(nullptr, {}), SEC_E_INVALID_HANDLE);
}

TEST(SecurityProviderTest, NoIdentityNoCredentials) {
    CredHandle credentials;
    EXPECT_EQ(AcquireCredentialsHandle("Negotiate", nullptr, credentials), SEC_E_NO_CREDENTIALS);
    EXPECT_FALSE(credentials.credentials);
}

} // namespace
} // namespace tollaven
