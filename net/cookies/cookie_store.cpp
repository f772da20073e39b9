#include "net/cookies/cookie_store.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/files/path_tree.h"
#include "core/tasks/singleton.h"
#include "core/text/text_split.h"
#include "net/cookies/cookie_expiry.h"
#include "net/cookies/cookie_file_store.h"
#include "net/cookies/public_suffix.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/posix_io.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CCookieStore> g_cookieStore;

constexpr unsigned kFileMode = 0600;

struct CCookie {
    std::string domain; // lower case, without dots at either end
    std::string path;
    std::string name; // the text before its first '='; empty when it has none
    std::string text; // name=value as the server sent it
    int32_t secure = 0;
    CDateTime expiry{0.0, EDateTimeStatus::kNull}; // GMT; null for a cookie of this run only
    CDateTime added;
    bool hostOnly = false; // set without a Domain: sent to its host only
};

// The cookies of one key. The key (domain labels, then path parts) cannot tell a label from a
// path part, nor "/x" from "/x/", so one node may hold cookies of several domains and paths;
// each cookie keeps its own and every match looks at them.
class CCookieNode : public CPathTreeNode {
public:
    CPathTreeNode* CreateNode() const override { return new CCookieNode(); }

    std::vector<CCookie> m_cookies;
    // The number of the last lookup that visited the node, so that a node reached on two ways
    // counts once.
    uint64_t m_lastLookup = 0;
};

std::vector<CCookie>& CookiesOf(CPathTreeNode& node) {
    return static_cast<CCookieNode&>(node).m_cookies;
}

// Whether the node was visited by this lookup already; marks it visited.
bool WasVisited(CPathTreeNode& node, uint64_t lookup) {
    auto& cookieNode = static_cast<CCookieNode&>(node);
    if (cookieNode.m_lastLookup == lookup)
        return true;
    cookieNode.m_lastLookup = lookup;
    return false;
}

std::string NormaliseDomain(std::string_view domain) {
    domain = TrimWhiteSpace(domain);
    while (!domain.empty() && domain.front() == '.')
        domain.remove_prefix(1);
    while (!domain.empty() && domain.back() == '.')
        domain.remove_suffix(1);
    return ToAsciiLower(domain);
}

// The labels of a normalised domain from the last to the first.
std::vector<std::string_view> ReversedLabels(std::string_view domain) {
    std::vector<std::string_view> labels;
    size_t end = domain.size();
    for (;;) {
        const size_t dot = domain.rfind('.', end == 0 ? 0 : end - 1);
        if (dot == std::string_view::npos || end == 0) {
            labels.push_back(domain.substr(0, end));
            return labels;
        }
        labels.push_back(domain.substr(dot + 1, end - dot - 1));
        end = dot;
    }
}

// Two labels or more, none empty, and only what host names hold: the domain becomes part of a
// tree key and of a file line.
bool IsUsableDomain(std::string_view domain) {
    if (domain.size() > CCookieStore::kMaxAttributeValue ||
        domain.find('.') == std::string_view::npos || domain.find("..") != std::string_view::npos)
        return false;
    for (char c : domain) {
        if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.' &&
            static_cast<unsigned char>(c) < 0x80)
            return false;
    }
    return true;
}

// Both normalised. An IPv4 address matches only itself: "0.1" is no domain of "127.0.0.1".
bool DomainMatches(std::string_view domain, std::string_view host) {
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !IsAddressHost(host);
}

bool PathMatches(std::string_view cookiePath, std::string_view requestPath) {
    if (!requestPath.starts_with(cookiePath))
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

std::string_view CookieName(std::string_view text) {
    const size_t equals = text.find('=');
    return equals == std::string_view::npos ? std::string_view() : text.substr(0, equals);
}

// The current UTC time, read once per operation and only when a cookie has an expiry.
class CLazyNow {
public:
    const CDateTime& Get() {
        if (!m_now)
            m_now = CDateTime::NowUtc();
        return *m_now;
    }

private:
    std::optional<CDateTime> m_now;
};

// Drops the expired cookies of a node; the number dropped.
size_t RemoveExpired(std::vector<CCookie>& cookies, CLazyNow& now) {
    return std::erase_if(cookies, [&now](const CCookie& cookie) {
        return cookie.expiry.IsValid() && cookie.expiry <= now.Get();
    });
}

// One "Set-Cookie:" value taken apart.
struct CSetCookie {
    std::string_view text;
    bool secure = false;
    std::optional<std::string_view> expires;
    std::optional<std::string_view> path;
    std::optional<std::string_view> domain;
};

CSetCookie SplitSetCookie(std::string_view value) {
    CSetCookie parts;
    size_t end = 0;
    while (end < value.size() && value[end] != ';' && !IsAsciiSpace(value[end]))
        ++end;
    parts.text = value.substr(0, end);
    std::string_view rest = value.substr(end);
    while (!rest.empty()) {
        // A name ends at '=' or ';', so "Secure" counts wherever it stands.
        const size_t nameEnd = rest.find_first_of("=;");
        const std::string_view name = TrimWhiteSpace(rest.substr(0, nameEnd));
        std::string_view attributeValue;
        if (nameEnd == std::string_view::npos) {
            rest = {};
        } else if (rest[nameEnd] == ';') {
            rest.remove_prefix(nameEnd + 1);
        } else {
            rest.remove_prefix(nameEnd + 1);
            const size_t valueEnd = rest.find(';');
            attributeValue = TrimWhiteSpace(rest.substr(0, valueEnd));
            rest.remove_prefix(valueEnd == std::string_view::npos ? rest.size() : valueEnd + 1);
        }
        if (attributeValue.size() > CCookieStore::kMaxAttributeValue)
            continue;
        if (EqualsNoCase(name, "secure"))
            parts.secure = true;
        else if (EqualsNoCase(name, "expires"))
            parts.expires = attributeValue;
        else if (EqualsNoCase(name, "path"))
            parts.path = attributeValue;
        else if (EqualsNoCase(name, "domain"))
            parts.domain = attributeValue;
    }
    return parts;
}

// The domain a Set-Cookie from `host` (normalised) is kept under, and whether the cookie goes
// to that host only: without a Domain attribute, or with one that is the host and a public
// suffix. Empty when its Domain names a domain the host does not belong to, or a public suffix
// ("co.uk"), under which every site of other owners would get the cookie.
std::string ChooseDomain(const std::optional<std::string_view>& attribute, const std::string& host,
                         bool& hostOnly) {
    std::string_view wanted = attribute.value_or(std::string_view());
    if (wanted.starts_with('.'))
        wanted.remove_prefix(1);
    const std::string domain = ToAsciiLower(wanted);
    const bool suffix = !domain.empty() && IsPublicSuffix(domain);
    hostOnly = domain.empty() || suffix;
    if (domain.empty() || domain == host)
        return host.find('.') == std::string::npos ? host + ".local" : host;
    return !suffix && DomainMatches(domain, host) ? domain : std::string();
}

} // namespace

std::string MakeCookieKey(std::string_view domain, std::string_view path) {
    const std::string normalised = NormaliseDomain(domain);
    if (normalised.find('.') == std::string::npos)
        return "";
    std::string key;
    for (std::string_view label : ReversedLabels(normalised)) {
        key += label;
        key += '/';
    }
    if (path.starts_with('/'))
        path.remove_prefix(1);
    key += path;
    return key;
}

CCookieStore::~CCookieStore() {
    if (m_root != nullptr)
        m_root->Release();
}

void CCookieStore::Touch() {
    m_changeStamp.store(NextChangeStamp(m_changeStamp.load()));
}

bool CCookieStore::IsModified() const {
    return static_cast<int32_t>(m_changeStamp.load() - m_savedStamp.load()) > 0;
}

int32_t CCookieStore::AddCookie(const std::string& domain, const std::string& path, int32_t secure,
                                const std::string& cookie, const std::string& expires,
                                const CDateTime& added, bool hostOnly) {
    CScopedLock lock(m_lock);
    const std::string_view text = TrimWhiteSpace(cookie);
    if (text.empty() || text.size() > kMaxCookieText)
        return 0;
    // A line break in any text would write lines of its own into the cookie file.
    if (HasControlCharacter(text) || HasControlCharacter(domain) || HasControlCharacter(path) ||
        HasControlCharacter(expires))
        return 0;
    CCookie entry;
    entry.domain = NormaliseDomain(domain);
    if (!IsUsableDomain(entry.domain))
        return 0;
    if (!TrimWhiteSpace(expires).empty() && !ParseCookieExpiry(expires, entry.expiry))
        return 0;
    if (path.size() > kMaxAttributeValue)
        return 0;
    entry.path = path.starts_with('/') ? path : "/";
    entry.name = CookieName(text);
    entry.text = text;
    entry.secure = secure != 0 ? 1 : 0;
    entry.added = added;
    entry.hostOnly = hostOnly;
    if (m_root == nullptr)
        m_root = new CCookieNode();
    std::vector<CCookie>& cookies =
        CookiesOf(*m_root->FindOrCreate(MakeCookieKey(entry.domain, entry.path)));
    auto same = std::find_if(cookies.begin(), cookies.end(), [&entry](const CCookie& other) {
        return other.name == entry.name && other.path == entry.path && other.domain == entry.domain;
    });
    if (same != cookies.end()) {
        *same = std::move(entry);
    } else {
        if (!HasRoomFor(entry.domain))
            return 0;
        cookies.push_back(std::move(entry));
        ++m_cookieCount;
    }
    Touch();
    return 1;
}

bool CCookieStore::HasRoomFor(const std::string& domain) {
    CLazyNow now;
    if (m_cookieCount >= kMaxCookies) {
        m_root->ForEachNodeDepthFirst(
            [&](CPathTreeNode& node) { m_cookieCount -= RemoveExpired(CookiesOf(node), now); });
        if (m_cookieCount >= kMaxCookies)
            return false;
    }
    // The site is the registrable domain, "uk/co/example" of the key of "www.example.co.uk":
    // the sites of one public suffix each have a budget of their own.
    std::string key = MakeCookieKey(GetRegistrableDomain(domain), "");
    if (key.ends_with('/'))
        key.pop_back();
    CPathTreeNode* site = m_root->Find(key);
    size_t siteCookies = 0;
    site->ForEachNodeDepthFirst([&](CPathTreeNode& node) {
        m_cookieCount -= RemoveExpired(CookiesOf(node), now);
        siteCookies += CookiesOf(node).size();
    });
    return siteCookies < kMaxCookiesPerSite;
}

int32_t CCookieStore::ParseSetCookie(const std::string& value, const std::string& host,
                                     const CDateTime& added) {
    CScopedLock lock(m_lock);
    const std::string_view trimmed = TrimWhiteSpace(value);
    const std::string hostName = NormaliseDomain(host);
    if (trimmed.empty() || hostName.empty())
        return 0;
    const CSetCookie parts = SplitSetCookie(trimmed);
    bool hostOnly = false;
    const std::string domain = ChooseDomain(parts.domain, hostName, hostOnly);
    if (domain.empty())
        return 0;
    const std::string_view path = parts.path.value_or("/");
    return AddCookie(domain, path.starts_with('/') ? std::string(path) : "/", parts.secure ? 1 : 0,
                     std::string(parts.text), std::string(parts.expires.value_or("")), added,
                     hostOnly);
}

bool CCookieStore::HoldsCookies() const {
    CScopedLock lock(m_lock);
    return m_cookieCount > 0;
}

int32_t CCookieStore::GetCookiesForUrl(const std::string& host, const std::string& path,
                                       bool secure, std::string& text) {
    CScopedLock lock(m_lock);
    const std::string hostName = NormaliseDomain(host);
    if (hostName.find('.') == std::string::npos || m_root == nullptr)
        return 0;
    std::string_view requestPath(path);
    requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (requestPath.empty())
        requestPath = "/";
    std::vector<std::string_view> pathParts;
    for (size_t start = 1; start <= requestPath.size();) {
        const size_t slash = std::min(requestPath.find('/', start), requestPath.size());
        if (slash > start)
            pathParts.push_back(requestPath.substr(start, slash - start));
        start = slash + 1;
    }
    // Only the nodes on the way to the host's domains and down the request path can hold a
    // match: the domain of one, two, ... more labels than the last two, each followed by the
    // path. A node reached on two ways (a label and a path part of the same name) counts once.
    const uint64_t lookup = ++m_lookupCount;
    CLazyNow now;
    bool appended = false;
    const std::vector<std::string_view> labels = ReversedLabels(hostName);
    CPathTreeNode* domainNode = m_root;
    for (size_t depth = 0; depth < labels.size() && domainNode != nullptr; ++depth) {
        domainNode = domainNode->Find(labels[depth]);
        if (domainNode == nullptr || depth == 0)
            continue;
        CPathTreeNode* node = domainNode;
        for (size_t part = 0; node != nullptr; node = node->Find(pathParts[part++])) {
            if (!WasVisited(*node, lookup)) {
                std::vector<CCookie>& cookies = CookiesOf(*node);
                m_cookieCount -= RemoveExpired(cookies, now);
                for (const CCookie& cookie : cookies) {
                    const bool hostMatches = cookie.hostOnly
                                                 ? cookie.domain == hostName
                                                 : DomainMatches(cookie.domain, hostName);
                    if ((cookie.secure != 0 && !secure) || !hostMatches ||
                        !PathMatches(cookie.path, requestPath))
                        continue;
                    if (!text.empty())
                        text += "; ";
                    text += cookie.text;
                    appended = true;
                }
            }
            if (part == pathParts.size())
                break;
        }
    }
    return appended ? 1 : 0;
}

int32_t CCookieStore::RemoveCookie(const std::string& domain, const std::string& path) {
    CScopedLock lock(m_lock);
    const std::string key = MakeCookieKey(domain, "");
    CPathTreeNode* node = key.empty() || m_root == nullptr ? nullptr : m_root->Find(key);
    if (node == nullptr)
        return 0;
    const std::string normalised = NormaliseDomain(domain);
    size_t removed = 0;
    node->ForEachNodeDepthFirst([&](CPathTreeNode& each) {
        removed += std::erase_if(CookiesOf(each), [&](const CCookie& cookie) {
            return cookie.domain == normalised && EqualsNoCase(cookie.path, path);
        });
    });
    if (removed == 0)
        return 0;
    m_cookieCount -= removed;
    Touch();
    return 1;
}

void CCookieStore::RemoveAll() {
    CScopedLock lock(m_lock);
    if (m_root != nullptr)
        m_root->Release();
    m_root = nullptr;
    m_cookieCount = 0;
    Touch();
}

void CCookieStore::Enumerate(CCookieStore& target) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    CLazyNow now;
    m_root->ForEachNodeDepthFirst([&](CPathTreeNode& node) {
        std::vector<CCookie>& cookies = CookiesOf(node);
        m_cookieCount -= RemoveExpired(cookies, now);
        for (const CCookie& cookie : cookies)
            target.AddCookie(cookie.domain, cookie.path, cookie.secure, cookie.text,
                             FormatCookieExpiry(cookie.expiry), cookie.added, cookie.hostOnly);
    });
}

int32_t CCookieStore::Load(const std::string& path) {
    CScopedLock lock(m_lock);
    std::vector<uint8_t> bytes;
    const int read = ReadBoundedFile(path, kMaxFileSize, bytes);
    RemoveAll();
    int32_t result = 0;
    bool partial = false;
    if (read > 0) {
        CFileCookieStore file(std::string(bytes.begin(), bytes.end()));
        result = file.ReadCookieFile(*this);
        partial = result != 0 && file.RefusedALine();
    }
    m_lastLoadPartial.store(partial);
    // No file yet loses nothing when one is written.
    m_loadGuard.NoteLoad(path, read != 0 && result == 0, m_changeStamp.load());
    return result;
}

int32_t CCookieStore::Save(const std::string& path) {
    CScopedLock lock(m_lock);
    if (!m_loadGuard.PrepareSave(path, m_changeStamp.load()))
        return 0;
    CFileCookieStore file;
    Enumerate(file);
    if (!WriteFileAtomically(path, file.GetText(), kFileMode))
        return 0;
    m_savedStamp.store(m_changeStamp.load());
    return 1;
}

CCookieStore* GetCookieStore() {
    return g_cookieStore.Get();
}

} // namespace tollaven
