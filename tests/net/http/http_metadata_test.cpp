#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/url/file_kind.h"
#include "net/http/http_body.h"
#include "net/http/http_metadata.h"
#include "net/http/http_reply_head.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "tests/support/time_zone_scope.h"

namespace tollaven {
namespace {

// A head as the session keeps it: status line, fields, blank line and a closing zero byte. A
// body byte follows, as it would on the connection.
void MakeHead(CByteBuffer& head, const std::string& statusLine, const std::string& fields) {
    CByteBuffer received;
    std::string text = statusLine + "\r\n" + fields + "\r\nB";
    AppendBytes(received, text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(SplitResponseHead(received, head), 1) << text;
}

std::optional<std::string> TextProperty(const CRemoteResource& request, uint16_t id) {
    if (!request.Has(id))
        return std::nullopt;
    std::string text;
    request.GetText(id, text);
    return text;
}

int64_t Int64Property(const CRemoteResource& request, uint16_t id) {
    int64_t value = -2;
    request.GetInt64(id, value);
    return value;
}

int32_t IntProperty(const CRemoteResource& request, uint16_t id) {
    int32_t value = -2;
    request.GetInt(id, value);
    return value;
}

using testing::CTimeZoneScope;

class CResponseMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_request.SetUrl("http://user@example.com/dir/file.txt")); }

    int32_t Evaluate(int32_t status, const std::string& fields) {
        CByteBuffer head;
        MakeHead(head, "HTTP/1.1 " + std::to_string(status) + " Status", fields);
        return EvaluateResponseHeaders(status, m_request, head, m_facts);
    }

    CRemoteResource m_request;
    SResponseBodyFacts m_facts;
};

TEST_F(CResponseMetadataTest, SizeFromLengthAndCoding) {
    struct {
        const char* fields;
        int64_t size;
        int32_t known;
    } cases[] = {
        {"", -1, 0},
        {"Content-Length: 1234\r\n", 1234, 1},
        {"Content-Length: -7\r\n", -1, 0},
        {"Content-Length: 500\r\nContent-Encoding: gzip\r\n", -1, 0},
        {"Content-Length: 500\r\nContent-Encoding: gzip\r\nContent-Type: application/x-tar\r\n",
         500, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(Evaluate(200, c.fields), kResultOk);
        EXPECT_EQ(Int64Property(m_request, kPropRemoteSize), c.size);
        EXPECT_EQ(IntProperty(m_request, kPropSizeKnown), c.known);
        EXPECT_EQ(m_facts.total, c.size);
    }
    EXPECT_EQ(TextProperty(m_request, kPropContentEncoding), "gzip");
}

// Only digits frame a body; every field and list item must agree.
TEST(GetContentLength, DigitsThatFitAndAgree) {
    struct {
        const char* fields;
        int64_t length;
    } cases[] = {
        {"", -1},
        {"Content-Length: 0\r\n", 0},
        {"content-length:  1234 \r\n", 1234},
        {"Content-Length: 9223372036854775807\r\n", INT64_MAX},
        {"Content-Length: 5, 5\r\n", 5},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", 5},
        {"Content-Length: -5\r\n", kInvalidContentLength},
        {"Content-Length: +5\r\n", kInvalidContentLength},
        {"Content-Length: 9223372036854775808\r\n", kInvalidContentLength},
        {"Content-Length: 0x10\r\n", kInvalidContentLength},
        {"Content-Length: 5abc\r\n", kInvalidContentLength},
        {"Content-Length: 5 6\r\n", kInvalidContentLength},
        {"Content-Length:\r\n", kInvalidContentLength},
        {"Content-Length: 5, ,\r\n", 5},
        {"Content-Length: ,\r\n", kInvalidContentLength},
        {"Content-Length: 5, 6\r\n", kInvalidContentLength},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", kInvalidContentLength},
    };
    for (const auto& c : cases) {
        CByteBuffer head;
        MakeHead(head, "HTTP/1.1 200 OK", c.fields);
        EXPECT_EQ(GetContentLength(head), c.length) << c.fields;
    }
}

TEST_F(CResponseMetadataTest, PartialContentRange) {
    EXPECT_EQ(Evaluate(206, "Content-Range: bytes 100-199/1000\r\nContent-Length: 100\r\n"),
              kResultOk);
    EXPECT_EQ(m_facts.rangeStart, 100);
    EXPECT_EQ(m_facts.rangeEnd, 199);
    EXPECT_EQ(m_facts.total, 1000);
    EXPECT_EQ(m_facts.bodyLength, 100);
    EXPECT_EQ(Int64Property(m_request, kPropRemoteSize), 1000);

    const char* refused[] = {
        "Content-Range: bytes 100-199/1000\r\nContent-Length: 99\r\n",
        "Content-Range: bytes 100-199/1000\r\n",
        "Content-Length: 100\r\n",
        "Content-Range: bytes 199-100/1000\r\nContent-Length: 100\r\n",
        "Content-Range: bytes 100-199/1000\r\nContent-Length: 100\r\nContent-Encoding: gzip\r\n",
        "Content-Range: bytes 0-9223372036854775807/*\r\nContent-Length: 100\r\n",
        "Content-Range: bytes 0-99999999999999999999/*\r\n",
    };
    for (const char* fields : refused) {
        SCOPED_TRACE(fields);
        EXPECT_EQ(Evaluate(206, fields), kResultProtocolError);
        EXPECT_FALSE(m_request.Has(kPropRemoteSize));
    }
    EXPECT_EQ(Evaluate(206, "Content-Range: bytes 0-9/20\r\nContent-Length: 10\r\n"
                            "Content-Encoding: gzip\r\nContent-Type: application/x-tar\r\n"),
              kResultOk);
}

// GMT times become the local time of their own date: summer and winter differ by the zone's
// daylight saving, not by today's offset.
TEST_F(CResponseMetadataTest, LastModifiedAsLocalTimeOfThatDate) {
    CTimeZoneScope zone("Europe/Berlin");
    struct {
        const char* value;
        std::optional<std::string> stored;
    } cases[] = {
        {"Wed, 01 Jul 2020 10:00:00 GMT", "07/01/2020 12:00:00"},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "11/06/1994 09:49:37"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "11/06/1994 09:49:37"},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Evaluate(200, std::string("Last-Modified: ") + c.value + "\r\n");
        EXPECT_EQ(TextProperty(m_request, kPropRemoteTime), c.stored);
    }
}

TEST_F(CResponseMetadataTest, TypeTagLocationAndKind) {
    Evaluate(200, "Content-Type: text/html; charset=utf-8\r\nETag: W/\"abc-1\"\r\n"
                  "Content-Location: other.html\r\n");
    EXPECT_EQ(TextProperty(m_request, kPropContentType), "text/html; charset=utf-8");
    EXPECT_EQ(TextProperty(m_request, kPropEntityTag), "\"abc-1\"");
    EXPECT_EQ(TextProperty(m_request, kPropContentLocation),
              "http://user@example.com/dir/other.html");
    EXPECT_EQ(IntProperty(m_request, kPropLinkType),
              static_cast<int32_t>(GetFileKind("text/html; charset=utf-8", "/dir/file.txt")));

    Evaluate(200, "ETag: \"strong\"\r\n");
    EXPECT_EQ(TextProperty(m_request, kPropEntityTag), "\"strong\"");
    EXPECT_EQ(TextProperty(m_request, kPropContentType), "");

    // A folder address answered without a type is a page.
    m_request.SetText(kPropRequestPath, "/dir/");
    Evaluate(200, "Content-Length: 10\r\n");
    EXPECT_EQ(IntProperty(m_request, kPropLinkType), kLinkTypeHtml);
}

TEST_F(CResponseMetadataTest, FoldedValueLosesItsLineBreaks) {
    Evaluate(200, "Content-Type: text/plain;\r\n charset=utf-8\r\n");
    EXPECT_EQ(TextProperty(m_request, kPropContentType), "text/plain; charset=utf-8");
}

TEST_F(CResponseMetadataTest, ErrorAnswerRemovesEarlierFacts) {
    Evaluate(200, "Content-Type: text/plain\r\nContent-Length: 5\r\nETag: \"x\"\r\n"
                  "Last-Modified: Wed, 01 Jul 2020 10:00:00 GMT\r\nContent-Encoding: gzip\r\n"
                  "Content-Location: /a\r\n");
    m_request.SetText(kPropInfoTime, "");
    for (int32_t status : {301, 404, 503}) {
        SCOPED_TRACE(status);
        m_facts = SResponseBodyFacts{7, 7, 7, 7};
        EXPECT_EQ(Evaluate(status, "Content-Type: text/html\r\nContent-Length: 9\r\n"), kResultOk);
        for (uint16_t id :
             {kPropContentType, kPropContentLocation, kPropRemoteSize, kPropRemoteTime,
              kPropLinkType, kPropSizeKnown, kPropEntityTag, kPropContentEncoding})
            EXPECT_FALSE(m_request.Has(id)) << id;
        EXPECT_TRUE(TextProperty(m_request, kPropInfoTime).has_value());
        EXPECT_EQ(m_facts.total, 7);
    }
}

TEST_F(CResponseMetadataTest, HeadFileReceivesTheRawHead) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tollaven-head-" + std::to_string(::getpid())))
            .string();
    m_request.SetText(kPropHeadFile, path);
    Evaluate(200, "Content-Length: 3\r\n");
    std::ifstream in(path, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_EQ(stored, std::string("HTTP/1.1 200 Status\r\nContent-Length: 3\r\n\r\n") + '\0');
}

TEST(HttpMetadataTest, CleanHeaderValue) {
    EXPECT_EQ(CleanHeaderValue("  plain  "), "plain");
    EXPECT_EQ(CleanHeaderValue(std::string("a\r\n\tb\0c", 7)), "a b c");
    EXPECT_EQ(CleanHeaderValue("\x7f"), "");
    // Line ends and blanks around a value go; control bytes inside it, or that trimming does not
    // take, become one blank.
    EXPECT_EQ(CleanHeaderValue("HTTP/1.1 200 OK\r"), "HTTP/1.1 200 OK");
    EXPECT_EQ(CleanHeaderValue("\r\n \ta b \t\r"), "a b");
    EXPECT_EQ(CleanHeaderValue("\x01 a\x02"), "a");
    EXPECT_EQ(CleanHeaderValue("a \x01  b"), "a b");
    EXPECT_EQ(CleanHeaderValue("a\tb\r"), "a b");
}

} // namespace
} // namespace tollaven
