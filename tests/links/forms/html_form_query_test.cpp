// The queries of real-world shaped forms, decoded by python3's urllib.parse.parse_qsl as a web
// framework would decode them, must give back exactly the names and values of the fields.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_split.h"
#include "links/forms/html_form.h"
#include "tests/links/support/link_test_support.h"
#include "tests/net/support/test_streams.h"
#include "tests/peers/peer_process.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/source_folder.h"

namespace tollaven {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The decoder script prints names and values in hex, so a space, line break or "=" inside a value
// cannot be mistaken for the separators of its output: "71" comes back as "q".
std::string FromHexText(std::string_view hex) {
    const std::vector<uint8_t> bytes = testing::FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the reference decoder over the queries; false when python3 could not be run.
bool DecodeWithPython(const std::vector<std::string>& queries, std::vector<Pairs>& decoded) {
    // popen starts a shell even when the command is missing, so python3 is looked up first and
    // nothing is written when it is absent.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        return false;
    testing::CTempFolder folder("form-query");
    const std::string input = folder.Path() + "/queries.txt";
    {
        // The inner block closes the stream, and so flushes it, before the shell command reads the
        // file. Without it the script could see a cut-off list of queries.
        std::ofstream out(input, std::ios::binary);
        // One query per line works because line breaks typed into a field are percent-encoded. A
        // raw one would split its query in two and upset the count checked by the test.
        for (const std::string& query : queries)
            out << query << '\n';
    }
    const std::string command = "python3 '" +
                                testing::SourcePath("tests/links/forms/form_query_pairs.py") +
                                "' < '" + input + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    // The pipe has been read to its end by now, so the script was free to finish. A non-zero
    // status makes its output unusable, and the caller's list is left untouched.
    if (::pclose(pipe) != 0)
        return false;
    decoded.clear();
    std::vector<std::string> lines, words;
    SplitText(output, lines, '\n', false);
    for (const std::string& line : lines) {
        Pairs& pairs = decoded.emplace_back();
        SplitText(line, words, ' ', false);
        for (const std::string& word : words) {
            // Hex digits never contain "=", so the first one parts name from value. An emptied
            // field such as "70617373=" has nothing after it and yields an empty value.
            const size_t equals = word.find('=');
            pairs.emplace_back(FromHexText(word.substr(0, equals)),
                               FromHexText(word.substr(equals + 1)));
        }
    }
    return true;
}

TEST(HtmlFormQuery, RealWorldFormsArriveAsTheirFieldsValues) {
    struct Case {
        const char* file;
        // Name of the button given to BuildQuery, empty for none. Case does not matter: "OTP"
        // presses the field named "otp".
        const char* pressed;
        // A field to change before the query is built, as a user would type into it.
        const char* edited;
        const char* typed;
        // A list and not a map, since order counts and names may repeat, as "topics" does in the
        // feedback form.
        Pairs pairs;
    };
    const std::vector<Case> cases{
        {"search.html",
         "",
         "",
         "",
         {{"q", "C++ & Rust: 100% safe? #1 = best"},
          {"lang", "de-CH"},
          {"ref", "a=b&c=d;e"},
          {"scope", "docs"},
          {"exact", "1"}}},
        {"search.html",
         "go",
         "q",
         "a+b=c & d%20e #top\r\nnext ü€𝄞",
         {{"q", "a+b=c & d%20e #top\r\nnext ü€𝄞"},
          {"lang", "de-CH"},
          {"ref", "a=b&c=d;e"},
          {"scope", "docs"},
          {"exact", "1"},
          {"go", "Search →"}}},
        {"login.html",
         "action",
         "",
         "",
         {{"csrf_token", "k7+Qz/9a=="},
          {"user", "jürgen.müller@example.org"},
          {"pass", "p@ss w0rd+&=%#"},
          {"lifetime", "1h"},
          {"action", "Sign in"}}},
        {"login.html",
         "OTP",
         "pass",
         "",
         {{"csrf_token", "k7+Qz/9a=="},
          {"user", "jürgen.müller@example.org"},
          {"pass", ""},
          {"lifetime", "1h"},
          {"otp", "Sign in with a one-time code"}}},
        {"feedback.html",
         "",
         "",
         "",
         {{"subject", "Bug: downloads stop at 99% (#42)"},
          {"message", "Steps:\n1. Start a site download & wait\n2. Result: a+b=c, 50% done — then "
                      "nothing"},
          {"topics", "ui"},
          {"topics", "net"},
          {"os", "Ubuntu 24.04 LTS"},
          {"reply", "none"},
          {"rating", "4"},
          {"from", "ана@пример.рф"}}},
    };
    std::vector<std::string> queries;
    for (const Case& c : cases) {
        const std::string html =
            testing::ReadTestFile(std::string("tests/links/forms/data/") + c.file);
        ASSERT_FALSE(html.empty()) << c.file;
        CHtmlForm form;
        form.SetSource(html, "http://example.test/");
        // An empty `edited` skips the loop. Otherwise it would match the fields without a name,
        // such as echoed tags and the page's own controls, and overwrite their values.
        for (size_t i = 0; *c.edited != '\0' && i < form.GetFieldCount(); ++i) {
            if (form.GetField(i)->GetName() == c.edited)
                form.GetField(i)->SetValue(c.typed);
        }
        // The query is a stored string, so it has to be built again after SetValue for the typed
        // text to show up in it.
        form.BuildQuery(c.pressed);
        queries.push_back(form.GetQuery());
    }
    std::vector<Pairs> decoded;
    if (!DecodeWithPython(queries, decoded))
        TOLLAVEN_MISSING_PEER("python3");
    // The loop below uses one index for decoded queries and cases, so a differing count has to end
    // the test here.
    ASSERT_EQ(decoded.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(decoded[i], cases[i].pairs) << cases[i].file << " " << queries[i];
}

} // namespace
} // namespace tollaven
