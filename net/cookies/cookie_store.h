#pragma once
// The cookies that servers set: kept per domain, path and name, handed back as the "Cookie:"
// text of later requests to matching addresses, and those with an expiry kept between runs in
// "Cookies.txt" (cookie_file_store.h). One store per process (GetCookieStore); the HTTP session
// reaches it through its own interface (net/http/http_session_services.h).
//
// Matching follows RFC 6265: a cookie goes to a host equal to its domain or ending in "." and
// its domain (an address host only to itself), and to a request path equal to its path, or below
// it at a '/' boundary. A cookie set without a Domain attribute goes to its host only. A Domain
// attribute is taken only from a host it matches and only when it is no public suffix
// (public_suffix.h), so no site sets cookies for another.
//
// A cookie whose expiry (a GMT time, cookie_expiry.h) has passed is removed when a lookup or a
// save meets it; a Set-Cookie with a past expiry therefore deletes the cookie of that name.
//
// Every operation holds the store's lock for its whole run, Load and Save included, so a save
// sees a whole store; the stamp getters read without it. The lock is re-entrant: Load holds it
// while the file's reader adds each cookie. The store takes no other lock while it holds its
// own, so a caller may hold any lock (a request's, the task lock) when it calls.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/failed_load_guard.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

class CPathTreeNode;

// The tree key of a domain and path: the domain trimmed of white space and of dots at both
// ends, lower-cased, its labels from the last to the first each followed by '/', then the path
// without its leading '/'. Empty when the domain has fewer than two labels.
// (" .WWW.Example.com", "/docs/") gives "com/example/www/docs/".
std::string MakeCookieKey(std::string_view domain, std::string_view path);

class CCookieStore {
public:
    // The longest cookie text (name=value) taken.
    static constexpr size_t kMaxCookieText = 4096;
    // A longer Path or Domain attribute is ignored, a longer path or domain refused.
    static constexpr size_t kMaxAttributeValue = 1024;
    // No server may fill the memory with cookies: a site (the registrable domain of a domain,
    // "example.co.uk") keeps at most kMaxCookiesPerSite and the store at most kMaxCookies. A new
    // cookie beyond either is refused once the expired ones are gone; one that replaces another
    // always goes.
    static constexpr size_t kMaxCookiesPerSite = 200;
    static constexpr size_t kMaxCookies = 20000;
    // A larger file is no cookie file of ours; it is not read into memory.
    static constexpr int64_t kMaxFileSize = 32 * 1024 * 1024;

    CCookieStore() = default;
    virtual ~CCookieStore();
    CCookieStore(const CCookieStore&) = delete;
    CCookieStore& operator=(const CCookieStore&) = delete;

    // Keeps the cookie `cookie` (name=value) of a domain and path, replacing the one of the
    // same domain, path and name. `expires` is empty for a cookie of this run only; with
    // `hostOnly` the cookie goes to a host equal to its domain only. 1 kept; 0
    // when the text is empty or longer than kMaxCookieText, the domain has fewer than two
    // labels or characters no host name has, any text holds a control character, the expiry
    // is no date, or there is no room (kMaxCookies).
    virtual int32_t AddCookie(const std::string& domain, const std::string& path, int32_t secure,
                              const std::string& cookie, const std::string& expires,
                              const CDateTime& added, bool hostOnly = false);
    // Keeps one "Set-Cookie:" value that `host` sent: the cookie text runs to the first ';' or
    // blank, then the attributes "Secure", "Expires", "Path" and "Domain" in any order and
    // letter case (a name ends at '=' or ';'; others are ignored). Without Domain the domain is
    // the host (".local" appended when it has no dot) and the cookie goes to the host only;
    // without Path, "/". A Domain the host does not match, or a public suffix other than the
    // host, refuses the cookie. The result of AddCookie, or 0.
    virtual int32_t ParseSetCookie(const std::string& value, const std::string& host,
                                   const CDateTime& added);
    // Appends the matching cookies to `text`, each behind "; " when the text is not empty: the
    // shorter domain first, then the shorter path. `path` may hold a query, which is not
    // matched. Secure cookies only when `secure`. 1 when a cookie was appended.
    virtual int32_t GetCookiesForUrl(const std::string& host, const std::string& path, bool secure,
                                     std::string& text);
    // Removes every cookie of the domain and path (letter case aside): 1 when one went.
    virtual int32_t RemoveCookie(const std::string& domain, const std::string& path);
    virtual void RemoveAll();
    // Hands every live cookie to the target's AddCookie (expired ones go on the way), the
    // expiry written as FormatCookieExpiry does.
    virtual void Enumerate(CCookieStore& target);
    // Empties the store and reads the file: 1, or 0 when there is no file, it cannot be read,
    // is larger than kMaxFileSize, or holds lines none of which is a cookie.
    virtual int32_t Load(const std::string& path);
    // Whether the last Load took a file only in part: some line of it was refused (the
    // cookies of the other lines are in the store).
    bool WasLastLoadPartial() const { return m_lastLoadPartial.load(); }
    // Writes the cookies with an expiry atomically with mode 0600: 1, or 0 with the old file
    // untouched. After a failed load of an existing file at the same path, a store unchanged
    // since is not saved (0), so that the file that could not be read is kept; a changed store
    // moves that file aside as "<path>.bad" first.
    virtual int32_t Save(const std::string& path);
    uint32_t GetChangeStamp() const { return m_changeStamp.load(); }
    // Whether any cookie is kept, expired ones that are not yet gone included.
    bool HoldsCookies() const;
    // Whether the store changed since it was last saved.
    bool IsModified() const;

private:
    // Callers hold m_lock.
    void Touch();
    // Whether a new cookie of the domain fits under the limits; expired cookies go first.
    bool HasRoomFor(const std::string& domain);

    mutable CCriticalSection m_lock;
    CPathTreeNode* m_root = nullptr; // guarded by m_lock; made with the first cookie
    uint64_t m_lookupCount = 0;      // guarded by m_lock
    size_t m_cookieCount = 0;        // guarded by m_lock
    CFailedLoadGuard m_loadGuard;    // guarded by m_lock
    std::atomic<uint32_t> m_changeStamp{0};
    std::atomic<uint32_t> m_savedStamp{0};
    std::atomic<bool> m_lastLoadPartial{false};
};

// The process's store, made on first use and deleted at exit.
CCookieStore* GetCookieStore();

} // namespace tollaven
