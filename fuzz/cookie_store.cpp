// Hostile cookies: a cookie file's text, then pairs of request host and "Set-Cookie:" value,
// fields split at zero bytes. The file is read into a store, the values are parsed against
// their hosts, and every host is asked for its cookies. No text that goes out (a Cookie field,
// a file line) may hold a control character, and what the store saves reads back into a store
// that saves the same text.
#include "net/cookies/cookie_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_split.h"
#include "fuzz/fuzz_support.h"
#include "net/cookies/cookie_file_store.h"
#include "platform/kernel/date_time.h"

using tollaven::CCookieStore;
using tollaven::CFileCookieStore;
using tollaven::HasControlCharacter;
using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

namespace {

std::string SavedText(CCookieStore& store) {
    CFileCookieStore file;
    store.Enumerate(file);
    std::string_view text = file.GetText();
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        Require(end != std::string_view::npos && !HasControlCharacter(text.substr(0, end)));
        text.remove_prefix(end + 2);
    }
    return file.GetText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CCookieStore store;
    CFileCookieStore file{std::string(NextField(input))};
    file.ReadCookieFile(store);

    const tollaven::CDateTime now = tollaven::CDateTime::FromParts(2026, 6, 1, 12, 0, 0);
    std::vector<std::string> hosts;
    while (!input.empty()) {
        hosts.emplace_back(NextField(input));
        const std::string value(NextField(input));
        store.ParseSetCookie(value, hosts.back(), now);
    }
    hosts.emplace_back("www.example.com");
    for (const std::string& host : hosts) {
        for (bool secure : {false, true}) {
            std::string text;
            const int32_t found = store.GetCookiesForUrl(host, "/a/b?c", secure, text);
            Require(found == (text.empty() ? 0 : 1));
            Require(!HasControlCharacter(text));
        }
    }

    // The second save is compared only when no cookie expired between the first and a third,
    // so that the clock cannot make a difference.
    const std::string saved = SavedText(store);
    CCookieStore reloaded;
    CFileCookieStore savedFile{saved};
    Require(savedFile.ReadCookieFile(reloaded) == 1);
    const std::string again = SavedText(reloaded);
    if (SavedText(store) == saved)
        Require(again == saved);
    return 0;
}
