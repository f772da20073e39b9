#pragma once
// The text of "Cookies.txt", seen as a cookie store: adding a cookie writes its line, and
// enumerating reads the lines into another store. CCookieStore::Save enumerates into one and
// writes its text; CCookieStore::Load reads a file's text through one.
//
// One cookie per line, ending in "\r\n", no header:
//   " Domain=\"%s\" Path=\"%s\" Secure=\"%d\" Expires=\"%s\" Cookie=\"%s\" Added=\"%s\"\r\n"
// with the expiry as "%m/%d/%Y %H:%M:%S GMT" and the added time as "%m/%d/%Y %H:%M:%S", and
// " HostOnly=\"1\"" before the line's end for a cookie that goes to its host only (older files
// have no such mark, and older readers pass it over as an attribute they do not know). Only
// cookies with an expiry are written. A value holding '"' is written between single quotes; one
// holding both quote kinds cannot be written and its cookie is left out. The reader takes the
// attributes in any order and letter case, quoted with '"' or '\'' or bare, and ignores others.

#include <cstdint>
#include <string>
#include <string_view>

#include "net/cookies/cookie_store.h"

namespace tollaven {

class CFileCookieStore : public CCookieStore {
public:
    // A text to write into.
    CFileCookieStore() = default;
    // The text of a file read.
    explicit CFileCookieStore(std::string text) : m_text(std::move(text)) {}

    int32_t AddCookie(const std::string& domain, const std::string& path, int32_t secure,
                      const std::string& cookie, const std::string& expires, const CDateTime& added,
                      bool hostOnly = false) override {
        return WriteCookieLine(domain, path, secure, cookie, expires, added, hostOnly);
    }
    void Enumerate(CCookieStore& target) override { ReadCookieFile(target); }

    // Appends the cookie's line: 1, or 0 when the domain, path, cookie or expiry is empty or a
    // value cannot be quoted.
    int32_t WriteCookieLine(const std::string& domain, const std::string& path, int32_t secure,
                            const std::string& cookie, const std::string& expires,
                            const CDateTime& added, bool hostOnly = false);
    // Hands each line's cookie to the target's AddCookie. 1 when the text holds no line, or a
    // line the target took; 0 when it holds lines and none of them is a cookie (not our file).
    int32_t ReadCookieFile(CCookieStore& target);
    // Whether the last ReadCookieFile met a line the target refused (not a cookie we wrote).
    bool RefusedALine() const { return m_refusedLine; }

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    bool m_refusedLine = false;
};

} // namespace tollaven
