/*
 * Writes cookies as lines of quoted attributes and reads such lines back into another store.
 * WriteCookieLine appends to m_text; ReadCookieFile walks m_text line by line, lets
 * CCookieLineSink gather the fields, and leaves it to the target's AddCookie to accept or refuse
 * them. The target must be a different object, since appending to m_text while it is read could
 * invalidate the view.
 */
#include "net/cookies/cookie_file_store.h"

#include "core/base/string_sink.h"
#include "core/text/date_text.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// name="value", or name='value' when the value holds '"'; false when it holds both quotes.
bool AppendAttribute(std::string& line, std::string_view name, std::string_view value) {
    const bool hasDouble = value.find('"') != std::string_view::npos;
    if (hasDouble && value.find('\'') != std::string_view::npos)
        return false;
    // The value a"b is written as 'a"b'; values without a double quote take double quotes.
    const char quote = hasDouble ? '\'' : '"';
    line += ' ';
    line += name;
    line += '=';
    line += quote;
    line += value;
    line += quote;
    return true;
}

// Takes the names and values of one line, alternately, and keeps the six it knows.
class CCookieLineSink : public IStringSink {
public:
    void Clear() override { *this = CCookieLineSink(); }
    bool Add(std::string_view text) override {
        // Add("Path") followed by Add("/a") ends with path set to "/a"; the flag tells the two
        // calls apart.
        if (!m_expectValue)
            m_name = text;
        else
            Take(m_name, text);
        m_expectValue = !m_expectValue;
        return true;
    }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return 0; }

    std::string domain;
    std::string path;
    std::string expires;
    std::string cookie;
    std::string added;
    bool secure = false;
    bool hostOnly = false;

private:
    // An unknown name falls through unused, and a repeated one overwrites the earlier value.
    void Take(std::string_view name, std::string_view value) {
        if (EqualsNoCase(name, "domain"))
            domain = value;
        else if (EqualsNoCase(name, "path"))
            path = value;
        else if (EqualsNoCase(name, "secure"))
            secure = value == "1";
        else if (EqualsNoCase(name, "expires"))
            expires = value;
        else if (EqualsNoCase(name, "cookie"))
            cookie = value;
        else if (EqualsNoCase(name, "added"))
            added = value;
        else if (EqualsNoCase(name, "hostonly"))
            hostOnly = value == "1";
    }

    std::string m_name;
    bool m_expectValue = false;
};

} // namespace

int32_t CFileCookieStore::WriteCookieLine(const std::string& domain, const std::string& path,
                                          int32_t secure, const std::string& cookie,
                                          const std::string& expires, const CDateTime& added,
                                          bool hostOnly) {
    // A cookie of the current run stops here: CCookieStore::Enumerate passes its expiry through
    // FormatCookieExpiry, which gives "" for it.
    if (domain.empty() || path.empty() || expires.empty() || cookie.empty())
        return 0;
    // Built apart from m_text, so a value that cannot be quoted leaves no half line behind.
    std::string line;
    if (!AppendAttribute(line, "Domain", domain) || !AppendAttribute(line, "Path", path) ||
        !AppendAttribute(line, "Secure", secure != 0 ? "1" : "0") ||
        !AppendAttribute(line, "Expires", expires) || !AppendAttribute(line, "Cookie", cookie) ||
        !AppendAttribute(line, "Added", FormatDateTimeFixed(added, "")))
        return 0;
    // Only when set: the lines of other cookies stay as they always were.
    if (hostOnly)
        AppendAttribute(line, "HostOnly", "1");
    m_text += line;
    m_text += "\r\n";
    return 1;
}

int32_t CFileCookieStore::ReadCookieFile(CCookieStore& target) {
    std::string_view text = m_text;
    bool sawLine = false;
    bool tookCookie = false;
    m_refusedLine = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = TrimWhiteSpace(text.substr(0, end));
        // Without a final '\n' the rest of the text is the last line; end + 1 would wrap to 0
        // there and the loop would not finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        sawLine = true;
        CCookieLineSink fields;
        ParseAttributeList(line, &fields, nullptr);
        CDateTime added;
        // A bad or absent added time does not cost the cookie; it gets the current local time
        // instead.
        if (!ParseDateText(fields.added, added) || !added.IsValid())
            added = CDateTime::NowLocal();
        if (target.AddCookie(fields.domain, fields.path, fields.secure ? 1 : 0, fields.cookie,
                             fields.expires, added, fields.hostOnly) != 0)
            tookCookie = true;
        else
            m_refusedLine = true;
    }
    // A text without lines counts as read. CCookieStore::Load takes 0 from an existing file as a
    // failed load, and 1 together with a refused line as a partial one.
    return !sawLine || tookCookie ? 1 : 0;
}

} // namespace tollaven
