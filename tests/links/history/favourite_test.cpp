/*
 * Checks how a site item is written to and read back from its small XML favourite document.
 * StoreFavorite and LoadFavorite call the same Serialize method with a writing or a reading
 * archive, so one item's bytes can be fed to another. Whole items are compared through
 * DescribeOptions, which joins the option list and the filter into one string. The fixture
 * supplies one item to write and a second one to read into.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "links/site/site_item.h"
#include "platform/kernel/archive.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CSiteHolder;
using testing::CSiteSettings;
using testing::DescribeFilter;

// The return value is formed before the writer is destroyed, so this relies on Serialize having
// put its bytes into the string by the time it returns.
std::string StoreFavorite(const CSiteItem& item) {
    std::string bytes;
    CArchiveWriter writer(bytes);
    item.Serialize(writer);
    return bytes;
}

void LoadFavorite(CSiteItem& item, std::string_view bytes) {
    CArchiveReader reader(bytes);
    item.Serialize(reader);
}

// Every option of the item in its text form, so that whole items compare in one expectation.
std::string DescribeOptions(const CSiteItem& item) {
    // FormatValues leaves out options that stand at their defaults, as the expected texts further
    // down show.
    std::string text;
    GetSiteOptionSchema().FormatValues(item, text);
    return text + " | " + DescribeFilter(item.GetFilter());
}

class Favourite : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the settings exist for the
    // whole life of both items.
    CSiteSettings m_settings{"/home/u/Downloads", 1};
    CSiteHolder m_site;
    CSiteHolder m_read;
};

TEST_F(Favourite, FileIsByteExact) {
    struct {
        const char* uri;
        const char* bytes;
    } const cases[] = {
        {"http://h/", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorite>\r\n  X-Favorite\r\n"
                      "  <Item URI=\"http://h/\" />\r\n</Favorite>\r\n"},
        // Default options and no address: the markup keeps its two blanks around the empty list.
        {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorite>\r\n  X-Favorite\r\n"
             "  <Item  />\r\n</Favorite>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        // One item serves both cases, so the second also shows that an address set back to empty
        // is no longer written.
        m_site->SetURI(c.uri);
        EXPECT_EQ(StoreFavorite(*m_site.Get()), c.bytes);
    }
}

// Every option changed, the filter's included, comes back into a new item unchanged.
TEST_F(Favourite, EveryChangedOptionRoundTrips) {
    CSiteItem& site = *m_site.Get();
    site.SetURI("http://h/a?b=1&c=\"2\"");
    site.SetText(kSiteName, "<Mine> & 'yours' \xC3\xA9t\xC3\xA9");
    site.SetInt(kSiteEnablePost, 1);
    site.SetText(kSitePostData, "a=1&b=2\r\nline two\ttabbed");
    site.SetInt(kSitePreservePath, 0);
    site.SetInt(kSiteGenericUrl, 0);
    site.SetInt(kSiteRecursion, 3);
    site.SetText(kSiteFinishOnMaxRec, "1");
    // The text is read as hexadecimal: 0000000F gives the mask 15, which is checked as 0xF after
    // the load.
    site.SetText(kSiteFilterKinds, "0000000F");
    site.SetText(kSiteFilterProtocols, "0000000A");
    site.SetText(kSiteFilterCaseSensitive, "1");
    site.SetText(kSiteFilterInclude, "*.html;*.htm");
    site.SetText(kSiteFilterIncludeEnable, "1");
    site.SetText(kSiteFilterExclude, "*.gif");
    site.SetText(kSiteFilterExcludeEnable, "1");
    site.SetText(kSiteFilterExternal, "1");

    LoadFavorite(*m_read.Get(), StoreFavorite(site));

    // Two equal descriptions could both lack the same option, so the lines below also check some
    // values directly.
    EXPECT_EQ(DescribeOptions(*m_read.Get()), DescribeOptions(site));
    EXPECT_EQ(m_read->GetFilter().GetKindMask(), 0xFu);
    // A standard XML parser turns raw line breaks and tabs in an attribute into blanks, so this
    // value shows that they survive the trip.
    EXPECT_EQ(m_read->GetTextOption(kSitePostData), "a=1&b=2\r\nline two\ttabbed");
    EXPECT_EQ(m_read->GetIntOption(kSitePreservePath), 0);
    EXPECT_EQ(m_read->GetFilter().GetIncludeMaskText(), "*.html;*.htm");
}

// Documents that hold no usable "Item" leave a new item with its defaults.
TEST_F(Favourite, DocumentWithoutItemChangesNothing) {
    const char* const documents[] = {
        "",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"?><Favorite>X-Favorite</Favorite>",
        "<?xml version=\"1.0\"?><Favorite><Item URI=\"http://x/\"></Item></Favorite>",
        "<?xml version=\"1.0\"?><Favorite><Item/></Favorite>",
        "<?xml version=\"1.0\"?><Favorite><Other URI=\"http://x/\" /></Favorite>",
        "<Favorite><Item URI=\"http://x/\" /></Favorite>",
    };
    // The same item reads the documents in turn, so a change made by one would also fail the cases
    // after it; the first trace printed names the cause.
    const std::string defaults = DescribeOptions(*m_read.Get());
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        LoadFavorite(*m_read.Get(), document);
        EXPECT_EQ(DescribeOptions(*m_read.Get()), defaults);
    }
}

// A hand-written favourite: keys in any case, the empty element spelt either way, unknown keys
// skipped, and a flag written empty read as set (an empty text parses as -1).
TEST_F(Favourite, HandWrittenItemIsRead) {
    // The expected text is the item's own formatting, which evens out the spelling: filtertags
    // comes back as FilterTags, 0000000f as 0000000F and single quotes as double ones.
    struct {
        const char* document;
        const char* options;
    } const cases[] = {
        {"<?xml version=\"1.0\"?>\n<Favorite>\n<item uri='http://a/' filtertags=\"0000000f\" "
         "Unknown=\"1\"/>\n</Favorite>",
         "URI=\"http://a/\" FilterTags=\"0000000F\""},
        {"<?xml version=\"1.0\"?><Favorite><Item URI=\"http://b/\" FilterCaseSens=\"\" "
         "/></Favorite>",
         "URI=\"http://b/\" FilterCaseSens=\"1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // A new item for each case keeps the FilterTags of the first out of the text expected from
        // the second.
        CSiteHolder read;
        LoadFavorite(*read.Get(), c.document);
        std::string text;
        GetSiteOptionSchema().FormatValues(*read.Get(), text);
        EXPECT_EQ(text, c.options);
    }
}

TEST_F(Favourite, OversizedArchiveIsRefusedAndChangesNothing) {
    m_site->SetURI("http://h/");
    std::string bytes = StoreFavorite(*m_site.Get());
    // The document in front is valid and the blanks alone reach the limit, so the total exceeds it
    // whatever the document's length, and size is the only reason to refuse.
    bytes.append(kMaxSiteXmlBytes, ' ');
    const std::string before = DescribeOptions(*m_read.Get());
    CArchiveReader reader(bytes);
    EXPECT_THROW(m_read->Serialize(reader), CArchiveException);
    EXPECT_EQ(DescribeOptions(*m_read.Get()), before);
}

} // namespace
} // namespace tollaven
