#pragma once
// What the HTTP session tests share: a session that releases itself, the program's settings
// with their defaults for each test, a GET into memory, and the scripted server's addresses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/byte_buffer.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/url/url_scheme.h"
#include "net/http/http_body.h"
#include "net/http/http_request_head.h"
#include "net/http/http_session.h"
#include "net/resource/remote_resource.h"
#include "tests/net/support/log_capture.h"
#include "tests/peers/scripted_server.h"

namespace tollaven::testing {

struct SSessionRelease {
    void operator()(CHttpSession* session) const { session->Release(); }
};
using CSessionPtr = std::unique_ptr<CHttpSession, SSessionRelease>;

inline CSessionPtr MakeSession() {
    return CSessionPtr(new CHttpSession(kSchemeHttp));
}

inline std::string TextOf(const CByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()),
                       static_cast<size_t>(buffer.GetLength()));
}

inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

inline std::string TextProperty(const CRemoteResource& request, uint16_t id) {
    std::string text;
    request.GetText(id, text);
    return text;
}

inline std::string Url(const CScriptedServer& server, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server.GetPort()) + path;
}

// The server reads the request before it answers and closes afterwards: closing with the
// request unread would reset the connection and lose the answer on the way.
inline std::vector<SPeerStep> AnswerAndClose(size_t requestSize, const std::string& answer) {
    return {Expect(requestSize), Greet(answer), CloseConnection()};
}

// The program's settings with their defaults (HTTP/1.1 with keep-alive, every header), put
// back as they were afterwards.
class CHttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = *GetSettingsStore();
        CSettingsSchema* schema = GetSettingsSchema();
        for (int i = 0; i < schema->GetEntryCount(); ++i)
            CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
        GetSettingsStore()->SetInt(kSettingConnectionTimeout, 10);
        m_folder = std::filesystem::temp_directory_path() /
                   ("tollaven-http-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        GetSettingsStore()->RemoveAll();
        GetSettingsStore()->Copy(m_saved, true);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // GET `url` into memory: the result, with the body and the request kept.
    int32_t Get(CHttpSession& session, const std::string& url, int64_t offset = 0,
                int64_t length = -1) {
        m_request = CRemoteResource();
        EXPECT_TRUE(m_request.SetUrl(url)) << url;
        m_body.Free();
        CMemoryStream stream(&m_body);
        return session.Download(m_request, stream, offset, length, m_log, nullptr);
    }
    std::string Body() const { return TextOf(m_body); }

    // The size of the request head the session sends for `method` on `url` from `offset`, so
    // that a scripted server can wait for exactly one request. Loopback ports have five
    // digits, so any such port stands for the server's.
    static size_t RequestSize(const std::string& url, const char* method = "GET",
                              int64_t offset = 0) {
        CRemoteResource request;
        request.SetUrl(url);
        std::string head;
        BuildHttpRequest(request, GetSettingsStore(), method, false, offset, -1, "", head);
        return head.size();
    }

    std::string LocalPath(const std::string& name) const { return (m_folder / name).string(); }

    CPropertyMap m_saved;
    std::filesystem::path m_folder;
    CLogCapture m_log;
    CRemoteResource m_request;
    CByteBuffer m_body{nullptr, 256};
};

} // namespace tollaven::testing
