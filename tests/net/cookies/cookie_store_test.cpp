/*
 * Feeds Set-Cookie values and single cookies into a CCookieStore, then asks it for the text a
 * request would carry, given a host, a path and whether the request is secure. Each row of the
 * large table has a store of its own, and the values in a row go in one after another, so a later
 * one can replace or delete an earlier one. The tests after it fill a store up to its limits,
 * check how a removal moves the change stamp, and read expiry dates without any store. Cookies are
 * added at one fixed time, against which their expiry dates are chosen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "net/cookies/cookie_expiry.h"
#include "net/cookies/cookie_store.h"

namespace tollaven {
namespace {

// W a host of three labels, P the domain of its last two, S another host under P.
constexpr const char* W = "www.example.com";
constexpr const char* P = "example.com";
constexpr const char* S = "shop.example.com";
// Later than kAdded, so a cookie with this expiry is live when it is added. Calls that expect a
// refusal pass it too, so that the date cannot be the cause.
constexpr const char* kLater = "Thu, 01-Jan-2099 00:00:00 GMT";

// 1 June 2026, 10:00. It has to stay between the 1970 expiries, which must count as past, and
// kLater.
const CDateTime kAdded = CDateTime::FromParts(2026, 6, 1, 10, 0, 0);

// The value is a std::string because some rows join it from parts, such as a prefix and kLater; a
// plain pointer into such a temporary would dangle once the table is built.
struct SSetCookie {
    const char* host;
    std::string value;
};

// `sent` is the exact text expected, with the cookies in order and joined by "; ". An empty string
// means that no cookie may go out.
struct SRequest {
    const char* host;
    const char* path;
    bool secure;
    const char* sent;
};

// Checks the result together with the text: GetCookiesForUrl has to return 1 when it gives a text
// and 0 when it gives none. It uses EXPECT because gtest's ASSERT macros work only in functions
// that return void.
std::string Sent(CCookieStore& store, const SRequest& request) {
    std::string text;
    const int32_t result = store.GetCookiesForUrl(request.host, request.path, request.secure, text);
    EXPECT_EQ(result, text.empty() ? 0 : 1) << request.host << request.path;
    return text;
}

// A value counts as taken even when it leaves no cookie behind. In the row on past expiries all
// four values return 1, the deletion of id and the expired "gone" among them, yet only other=1 is
// sent. In the row on replacement three values are taken and two cookies remain.
TEST(CookieStore, SetCookieValuesAgainstRequests) {
    struct Case {
        const char* what;
        // The order matters: "id=8; Path=/" replaces the earlier "id=7" because a cookie without a
        // Path gets "/" here. In the row on overlong attributes the path has 1 + 1024 = 1025
        // characters and the domain 1014 + 12 = 1026, both just over 1024.
        std::vector<SSetCookie> sets;
        int32_t kept; // how many of the values the store took
        // Sent after the whole row has been set. The order of the text follows the domain and path
        // before the order of setting: on a secure "/x", id=7 was set first but comes last, as its
        // path "/x" is longer than the "/" of s and t. The query is cut off before paths are
        // compared, so "/foo?x=/y" matches "/foo" but not "/foo/".
        std::vector<SRequest> requests;
    } cases[] = {
        {"a host's cookie goes to that host on any path, not to its domain",
         {{W, std::string("id=7; path=/; expires=") + kLater}},
         1,
         {{W, "/", false, "id=7"}, {W, "/a/b.html?q=1", false, "id=7"}, {P, "/", false, ""}}},
        {"a Domain with or without its leading dot covers the hosts below it",
         {{W, "a=1; Domain=.example.com"}, {W, "b=2; domain=EXAMPLE.com"}},
         2,
         {{W, "/", false, "a=1; b=2"}, {S, "/", false, "a=1; b=2"}, {P, "/", false, "a=1; b=2"}}},
        {"a Domain the host does not belong to is refused",
         {{W, "a=1; Domain=bank.example"},
          {W, "b=2; Domain=ww.example.com"},
          {W, "c=3; Domain=shop.example.com"},
          {W, "d=4; Domain=com"}},
         0,
         {{"bank.example", "/", false, ""}, {W, "/", false, ""}, {S, "/", false, ""}}},
        {"domains match whole labels only; a cookie set without Domain goes to its host only",
         {{W, "a=1"}, {W, "b=2; Domain=www.example.com"}},
         2,
         {{"awww.example.com", "/", false, ""},
          {"x.www.example.com", "/", false, "b=2"},
          {W, "/", false, "a=1; b=2"}}},
        {"a Domain that is a public suffix is refused, whoever owns the names under it",
         {{"www.a.co.uk", "a=1; Domain=co.uk"},
          {"www.a.co.uk", "b=2; Domain=.CO.UK"},
          {"user.github.io", "c=3; Domain=github.io"},
          {"www.a.co.uk", "d=4; Domain=a.co.uk"}},
         1,
         {{"www.b.co.uk", "/", false, ""},
          {"other.github.io", "/", false, ""},
          {"x.a.co.uk", "/", false, "d=4"}}},
        {"an address host matches itself only",
         {{"127.0.0.1", "a=1"},
          {"127.0.0.1", "b=2; Domain=0.0.1"},
          {"127.0.0.1", "c=3; Domain=127.0.0.1"}},
         2,
         {{"127.0.0.1", "/", false, "a=1; c=3"}, {"27.0.0.1", "/", false, ""}}},
        {"paths match at '/' boundaries",
         {{W, "a=1; path=/foo"}, {W, "b=2; path=/foo/"}},
         2,
         {{W, "/foo", false, "a=1"},
          {W, "/foo/", false, "a=1; b=2"},
          {W, "/foo/x", false, "a=1; b=2"},
          {W, "/foobar", false, ""},
          {W, "/Foo", false, ""},
          {W, "/foo?x=/y", false, "a=1"},
          {W, "/", false, ""}}},
        {"a path that does not start with '/' is '/'",
         {{W, "a=1; path=foo"}, {W, "b=2; path="}},
         2,
         {{W, "/", false, "a=1; b=2"}}},
        {"Secure stands anywhere and keeps the cookie off plain requests",
         {{W, "id=7; secure; path=/x"}, {W, "s=1; Secure; HttpOnly"}, {W, "t=2; SECURE=no"}},
         3,
         {{W, "/x", false, ""}, {W, "/x", true, "s=1; t=2; id=7"}, {W, "/", true, "s=1; t=2"}}},
        {"cookies of other names are kept beside each other",
         {{W, "id=7"}, {W, "other=1"}},
         2,
         {{W, "/", false, "id=7; other=1"}}},
        {"a cookie of the same name, domain and path replaces the old one",
         {{W, "id=7"}, {W, "id=8; Path=/"}, {W, "id=9; path=/x"}},
         3,
         {{W, "/", false, "id=8"}, {W, "/x", false, "id=8; id=9"}}},
        {"a host of one label stands for host.local",
         {{"intranet", "a=1"}, {"intranet", "b=2; Domain=intranet"}},
         2,
         {{"intranet.local", "/", false, "a=1; b=2"}, {"intranet", "/", false, ""}}},
        {"host names are compared without letter case",
         {{"WWW.Example.COM", "a=1"}},
         1,
         {{W, "/", false, "a=1"}, {"Www.EXAMPLE.com.", "/", false, "a=1"}}},
        {"an expiry in the past deletes the cookie of that name",
         {{W, std::string("id=7; expires=") + kLater},
          {W, "other=1"},
          {W, "id=7; expires=Thu, 01-Jan-70 00:00:01 GMT"},
          {W, "gone=1; expires=Thu, 01-Jan-1970 00:00:01 GMT"}},
         4,
         {{W, "/", false, "other=1"}}},
        {"an expiry that is no date refuses the cookie",
         {{W, "a=1; expires=someday"}, {W, "b=2; expires=Wed, 31-Feb-2031 00:00:00 GMT"}},
         0,
         {{W, "/", false, ""}}},
        {"the cookie text ends at the first blank; other attributes are ignored",
         {{W, "  id=a b; HttpOnly; SameSite=Lax; Max-Age=5; version=1  "}},
         1,
         {{W, "/", false, "id=a"}}},
        {"empty values and texts with control characters are refused",
         {{W, ""},
          {W, "   "},
          {W, "; path=/"},
          {W, "id=\x01"
              "7"},
          {W, "id=7\x7f"},
          {"", "id=7"}},
         0,
         {{W, "/", false, ""}}},
        {"a cookie whose folder is named as a label of the host is sent once",
         {{W, "a=1; Domain=example.com; path=/www"}, {W, "b=2; path=/www"}},
         2,
         {{W, "/www/x", false, "a=1; b=2"}, {P, "/www", false, "a=1"}}},
        {"a Path or Domain longer than 1024 characters is ignored",
         {{W, "a=1; path=/" + std::string(1024, 'x')},
          {W, "b=2; Domain=" + std::string(1014, 'x') + ".example.com"}},
         2,
         {{W, "/", false, "a=1; b=2"}, {S, "/", false, ""}}},
        {"the shorter domain goes first, then the shorter path",
         {{W, "deep=1; path=/a/b"}, {W, "host=2"}, {W, "parent=3; Domain=example.com"}},
         3,
         {{W, "/a/b/c", false, "parent=3; host=2; deep=1"}}},
    };
    for (const auto& c : cases) {
        // A new store for each row, so that neither cookies nor used-up limits carry over.
        CCookieStore store;
        int32_t kept = 0;
        // ParseSetCookie returns 1 for a value it takes and 0 for one it refuses, so the sum
        // counts accepted values and not the cookies held at the end.
        for (const SSetCookie& set : c.sets)
            kept += store.ParseSetCookie(set.value, set.host, kAdded);
        // The sum does not tell which value was refused; the requests below do. Under the public
        // suffixes one value of four is taken, and "d=4" at x.a.co.uk shows that it was the last.
        EXPECT_EQ(kept, c.kept) << c.what;
        for (const SRequest& request : c.requests)
            EXPECT_EQ(Sent(store, request), request.sent)
                << c.what << ": " << request.host << request.path;
    }
}

// AddCookie takes the parts of a cookie already separated. The refusals follow one accepted
// cookie, so the read at the end also shows that none of them disturbed it.
TEST(CookieStore, AddCookieLimitsAndKeys) {
    CCookieStore store;
    // "id=" takes up 3 characters, so the whole text is exactly kMaxCookieText long: the longest
    // that is accepted.
    const std::string longest = "id=" + std::string(CCookieStore::kMaxCookieText - 3, 'x');
    EXPECT_EQ(store.AddCookie(W, "/", 0, longest, "", kAdded), 1);
    // One character more is refused and not cut. A cut would store a value the server never set.
    EXPECT_EQ(store.AddCookie(W, "/", 0, longest + "x", "", kAdded), 0);
    // A line break would write a line of its own into the cookie file.
    EXPECT_EQ(store.AddCookie(W, "/", 0, "a=1\r\n Domain=\"bank.example\"", kLater, kAdded), 0);
    // The path is held to the same rule as the text: no line breaks.
    EXPECT_EQ(store.AddCookie(W, "/\n", 0, "a=1", kLater, kAdded), 0);
    EXPECT_EQ(store.AddCookie("bank\".example", "/", 0, "a=1", kLater, kAdded), 0);
    // MakeCookieKey separates labels and folders with '/', so a slash inside a host would blur
    // where one label ends and the next begins.
    EXPECT_EQ(store.AddCookie("a/b.example", "/", 0, "a=1", kLater, kAdded), 0);
    // AddCookie refuses a host of one label, for which MakeCookieKey has no key. ParseSetCookie
    // differs: the "intranet" row of the table stores such a host under intranet.local.
    EXPECT_EQ(store.AddCookie("localhost", "/", 0, "a=1", kLater, kAdded), 0);
    std::string text;
    EXPECT_EQ(store.GetCookiesForUrl(W, "/", false, text), 1);
    // Had the text that was one character too long replaced the first cookie of that name, it
    // would show here.
    EXPECT_EQ(text, longest);

    EXPECT_EQ(MakeCookieKey(" .WWW.Example.com.", "/docs/"), "com/example/www/docs/");
    EXPECT_EQ(MakeCookieKey("example.com", "/"), "com/example/");
    // An empty key stands for a host that cannot be stored: one with a single label, or one with
    // nothing left once blanks and dots are gone.
    EXPECT_EQ(MakeCookieKey("localhost", "/"), "");
    EXPECT_EQ(MakeCookieKey(" . ", "/"), "");
}

// No server can fill the memory: a site keeps a bounded number of cookies, and so does the
// store; expired cookies make room, and a cookie that replaces another always goes in.
TEST(CookieStore, LimitsPerSiteAndInAll) {
    CCookieStore store;
    // Stops one short of the limit, which leaves a single free place for the expired cookie below.
    for (size_t i = 0; i + 1 < CCookieStore::kMaxCookiesPerSite; ++i)
        ASSERT_EQ(store.ParseSetCookie("c" + std::to_string(i) + "=1", W, kAdded), 1);
    // Returns 1 although the cookie is already past its expiry at kAdded. It must not hold the
    // last place, or the "new=1" that follows would be refused.
    ASSERT_EQ(store.ParseSetCookie("gone=1; expires=Thu, 01-Jan-1970 00:00:00 GMT", W, kAdded), 1);
    EXPECT_EQ(store.ParseSetCookie("new=1", W, kAdded), 1); // in place of the expired one
    // The site is now full of live cookies, and a new name is turned away; no older cookie is
    // dropped to let it in.
    EXPECT_EQ(store.ParseSetCookie("more=1", W, kAdded), 0);
    EXPECT_EQ(store.ParseSetCookie("more=1", S, kAdded), 0); // the same site
    // c0 is already held for this host and path, so the number of cookies does not grow and the
    // full site accepts it.
    EXPECT_EQ(store.ParseSetCookie("c0=2", W, kAdded), 1);
    EXPECT_EQ(store.ParseSetCookie("more=1", "www.other.example", kAdded), 1);
    // Frees the places of W's cookies, so the "more=1" that was refused above is now taken.
    EXPECT_EQ(store.RemoveCookie(W, "/"), 1);
    EXPECT_EQ(store.ParseSetCookie("more=1", W, kAdded), 1);

    // Empties the store, so that the loop below counts towards the total limit from zero.
    store.RemoveAll();
    // The division has to leave no remainder. If kMaxCookies were not a multiple of
    // kMaxCookiesPerSite, the loop would leave free places and the refusal after it would not
    // come.
    const size_t sites = CCookieStore::kMaxCookies / CCookieStore::kMaxCookiesPerSite;
    for (size_t site = 0; site < sites; ++site) {
        // Each sN.example is a site of its own, so every one can be filled to its limit without
        // running into another's.
        const std::string host = "s" + std::to_string(site) + ".example";
        for (size_t i = 0; i < CCookieStore::kMaxCookiesPerSite; ++i)
            ASSERT_EQ(store.ParseSetCookie("c" + std::to_string(i) + "=1", host, kAdded), 1);
    }
    // This site holds no cookies yet, so only the limit of the whole store can refuse it.
    EXPECT_EQ(store.ParseSetCookie("c=1", "one.more.example", kAdded), 0);
    EXPECT_EQ(store.ParseSetCookie("c0=2", "s0.example", kAdded), 1);
}

// The site of the limit is the registrable domain: one site under a public suffix cannot use
// up the cookies of the others.
TEST(CookieStore, EachSiteUnderAPublicSuffixHasABudgetOfItsOwn) {
    CCookieStore store;
    for (size_t i = 0; i < CCookieStore::kMaxCookiesPerSite; ++i)
        ASSERT_EQ(store.ParseSetCookie("c" + std::to_string(i) + "=1", "www.a.co.uk", kAdded), 1);
    EXPECT_EQ(store.ParseSetCookie("more=1", "shop.a.co.uk", kAdded), 0);
    EXPECT_EQ(store.ParseSetCookie("more=1", "a.co.uk", kAdded), 0);
    // With co.uk taken as the site, this would be refused as well: the budget would already be
    // spent by a.co.uk.
    EXPECT_EQ(store.ParseSetCookie("more=1", "www.b.co.uk", kAdded), 1);
    EXPECT_EQ(store.ParseSetCookie("more=1", "b.co.uk", kAdded), 1);
}

// Follows one store through adding, removing and clearing. The stamp has to change when a removal
// finds something and stay the same when it finds nothing.
TEST(CookieStore, RemoveAndStamps) {
    CCookieStore store;
    EXPECT_FALSE(store.IsModified());
    EXPECT_FALSE(store.HoldsCookies());
    ASSERT_EQ(store.ParseSetCookie("a=1; path=/x", W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("b=2; path=/x", W, kAdded), 1);
    ASSERT_EQ(store.ParseSetCookie("c=3", W, kAdded), 1);
    // A cookie that replaces another is still one.
    ASSERT_EQ(store.ParseSetCookie("c=4", W, kAdded), 1);
    EXPECT_TRUE(store.IsModified());
    EXPECT_TRUE(store.HoldsCookies());
    // Taken after the last addition, so that any difference seen below comes from RemoveCookie.
    const uint32_t stamp = store.GetChangeStamp();
    EXPECT_EQ(store.RemoveCookie(W, "/y"), 0);
    EXPECT_EQ(store.RemoveCookie(P, "/x"), 0);
    EXPECT_EQ(store.GetChangeStamp(), stamp);
    // One call removes both a=1 and b=2 and still returns 1, so the result says whether something
    // went, not how many. Letter case is ignored in the path here, while a request for "/Foo" does
    // not match a cookie for "/foo".
    EXPECT_EQ(store.RemoveCookie("WWW.example.com", "/X"), 1);
    EXPECT_NE(store.GetChangeStamp(), stamp);
    EXPECT_EQ(Sent(store, {W, "/x", false, ""}), "c=4");
    // Takes c=4, the last cookie, after which HoldsCookies has to turn false without a RemoveAll.
    EXPECT_EQ(store.RemoveCookie(W, "/"), 1);
    EXPECT_FALSE(store.HoldsCookies());
    // Gives RemoveAll something to clear; on a store that is already empty the checks after it
    // would prove nothing.
    ASSERT_EQ(store.ParseSetCookie("d=5", W, kAdded), 1);
    EXPECT_TRUE(store.HoldsCookies());
    store.RemoveAll();
    EXPECT_FALSE(store.HoldsCookies());
    EXPECT_EQ(Sent(store, {W, "/x", false, ""}), "");
}

// Each text is parsed and written back in the file's form, which puts the month first: "06-Nov-94"
// comes out as 11/06/1994.
TEST(CookieExpiry, FormsServersWrite) {
    struct Case {
        const char* text;
        const char* read; // "" when refused
    } cases[] = {
        {"Wed, 01-Jan-2031 00:00:00 GMT", "01/01/2031 00:00:00 GMT"},
        {"01-Jan-2031 08:09:10 GMT", "01/01/2031 08:09:10 GMT"},
        {"Wed, 01 Jan 2031 00:00:00 GMT", "01/01/2031 00:00:00 GMT"},
        {"01 jan 2031 00:00:00", "01/01/2031 00:00:00 GMT"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "11/06/1994 08:49:37 GMT"},
        // Two-digit years: 70-99 in the 1900s, 00-69 in the 2000s.
        {"Thu, 01-Jan-70 00:00:01 GMT", "01/01/1970 00:00:01 GMT"},
        {"Fri, 31-Dec-99 23:59:59 GMT", "12/31/1999 23:59:59 GMT"},
        {"Sat, 01-Jan-00 00:00:00 GMT", "01/01/2000 00:00:00 GMT"},
        {"Sun, 01-Jan-69 00:00:00 GMT", "01/01/2069 00:00:00 GMT"},
        // The time written is the expiry, whatever zone follows it.
        {"Wed, 01-Jan-2031 00:00:00 +0500", "01/01/2031 00:00:00 GMT"},
        // Other forms go to the general date reader; the file's own form among them.
        {"Sun Nov  6 08:49:37 1994", "11/06/1994 08:49:37 GMT"},
        {"11/06/1994 08:49:37 GMT", "11/06/1994 08:49:37 GMT"},
        {"Sun, 06 Nov 1994 08:49:37 UTC", "11/06/1994 08:49:37 GMT"},
        // A form that matched with a date that does not exist is refused.
        {"Wed, 31-Feb-2031 00:00:00 GMT", ""},
        {"Wed, 01-Foo-2031 00:00:00 GMT", ""},
        {"Wed, 01-Jan-2031 24:00:00 GMT", ""},
        {"Wed, 01-Jan-99999999999999 00:00:00 GMT", ""},
        {"Wed, -1-Jan-2031 00:00:00 GMT", ""},
        {"someday", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        CDateTime expiry;
        const bool read = ParseCookieExpiry(c.text, expiry);
        // A row expects success exactly when its `read` is not empty, so this compares the
        // parser's result with that.
        EXPECT_EQ(read, *c.read != '\0') << c.text;
        // After a refusal the date is not formatted; "" is then compared with the empty `read`.
        EXPECT_EQ(read ? FormatCookieExpiry(expiry) : "", c.read) << c.text;
    }
}

} // namespace
} // namespace tollaven
