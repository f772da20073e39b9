#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/http_head_fields.h"

namespace tollaven {
namespace {

// One index answers every name, each as a scan of the head for that name alone would.
TEST(HeadFields, OneIndexAnswersEveryField) {
    const CHeadFields fields(std::string_view("HTTP/1.1 200 OK\r\n"
                                              "Set-Cookie: a\r\n"
                                              "\tSet-Cookie: b\r\n"
                                              "Content-Length: 5\n"
                                              "X-Empty:\r\n"
                                              "set-cookie: c\r\n"
                                              "Etag: \"x\"\r\n"
                                              "Content-Type-Extra: y\r\n"
                                              "Broken line\r\n"
                                              "\r\n"
                                              "Content-Type: body\r\n\r\n"));
    struct Case {
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        // A folded line that looks like a field continues the one before it.
        {"Set-Cookie:", {"a\r\n\tSet-Cookie: b", "c"}},
        // A bare line feed ends a line too.
        {"Content-Length:", {"5"}},
        {"X-Empty:", {""}},
        {"ETag:", {"\"x\""}},
        {"Content-Type:", {}},
        // A name without its colon is a prefix like any other.
        {"Set-Cookie", {": a\r\n\tSet-Cookie: b", ": c"}},
        {"Broken", {"line"}},
        {"Content-Type", {"-Extra: y"}},
        {"Missing:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> values;
        EXPECT_EQ(fields.GetValues(c.name, &values), static_cast<int>(c.values.size()));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(fields.GetValues(c.name, nullptr), static_cast<int>(c.values.size()));
        std::string first = "unchanged";
        EXPECT_EQ(fields.GetValue(c.name, first), !c.values.empty());
        EXPECT_EQ(first, c.values.empty() ? "unchanged" : c.values.front());
    }
}

} // namespace
} // namespace tollaven
