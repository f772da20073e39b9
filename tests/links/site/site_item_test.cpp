/*
 * Checks how a site item divides its options between its own map and its link filter, and how the
 * option schema turns both into a text of keys and values and back. The tests write through the
 * item with SetInt, SetText or the schema's ParseValues, then read the outcome from the item, from
 * the filter or from the text form. Ids 0 to 7 are answered by the filter, and the ignore-empty
 * option must agree in both places. A new item also reads the global settings store, so a test
 * that depends on a setting changes it before it builds the item or resets it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CSiteHolder;
using testing::CSiteSettings;
using testing::DescribeFilter;

// GoogleTest builds the fixture anew for every test, so options set in one test can't reach the
// next.
class SiteItem : public ::testing::Test {
protected:
    // FormatValues leaves out options equal to their schema default, so comparing this text also
    // proves that nothing else has changed.
    static std::string TextForm(const CSiteItem& item) {
        std::string text;
        GetSiteOptionSchema().FormatValues(item, text);
        return text;
    }

    // Must stand before m_site: members are built in order, and the item reads the download folder
    // and the generic URL setting while it is constructed. Destruction runs backwards, so the old
    // settings return only after the item is released.
    CSiteSettings m_settings{"/home/u/Downloads", 1};
    CSiteHolder m_site;
    // Refers to the filter inside the item, so it shows each change made through m_site without
    // being fetched again. It must be declared after m_site.
    const CLinkFilter& m_filter = m_site->GetFilter();
};

// Every option of a new item equals its default, so the text form holds only the address and
// "GenericURL" when the setting turns it off; the destination has no key.
TEST_F(SiteItem, NewItemWritesOnlyWhatDiffersFromTheDefaults) {
    struct {
        const char* uri;
        int32_t genericUrls;
        const char* text;
    } const cases[] = {
        {"http://h/", 1, R"(URI="http://h/")"},
        {"", 1, ""},
        {"http://h/", 0, R"(URI="http://h/" GenericURL="0")"},
    };
    for (const auto& c : cases) {
        // The setting has to be in the store before the item is constructed. With 0 the new item
        // holds GenericURL 0, which differs from the schema's default of 1 and is therefore
        // written.
        m_settings.Set("/home/u/Downloads", c.genericUrls);
        auto* item = new CSiteItem(c.uri);
        EXPECT_EQ(TextForm(*item), c.text) << c.uri << " " << c.genericUrls;
        EXPECT_EQ(item->GetTextOption(kSiteDestination), "/home/u/Downloads");
        item->Release();
    }
}

TEST_F(SiteItem, FileDownloadWritesItsZeroOptions) {
    m_site->SetURI("http://h/f.zip");
    // The download kind has no key either: the expected text shows just the address and the two
    // zeros, which are written because both defaults are 1.
    m_site->SetInt(kSiteDownloadKind, kDownloadKindFile);
    m_site->SetInt(kSitePreservePath, 0);
    m_site->SetInt(kSitePreserveHost, 0);
    EXPECT_EQ(TextForm(*m_site.Get()), R"(URI="http://h/f.zip" PreservePath="0" PreserveHost="0")");
}

// Every key in its order, and the text reads back into the same options.
TEST_F(SiteItem, EveryOptionHasItsKeyInTheTextForm) {
    // Serves as input and as expected output, so it must be in the form the writer uses: keys in
    // schema order, masks as eight upper-case hex digits, and each value unlike its default, or
    // the key would vanish from the output.
    const char* const expected =
        R"(URI="http://h/" Name="Home" ID="7" EnablePOST="1" POSTData="a=1" UsePOSTFile="1")"
        R"( POSTFilePath="/p" EnableReferrer="1" Referrer="http://r/" EnableInclude="1")"
        R"( Include="i" EnableExclude="1" Exclude="e" Redirect="1" Recursion="5")"
        R"( IgnoreEmpty="0" FinishOnMaxRec="1" GenericURL="0" Residence="res" Cache="1")"
        R"( PreservePath="0" PreserveHost="0" GetEmbeded="1" FilterTags="0000000F")"
        R"( FilterProtocols="0000000A" FilterCaseSens="1" FilterIncludeEnable="1")"
        R"( FilterExcludeEnable="1" FilterInclude="*.html;*.htm" FilterExclude="*.gif")"
        R"( FilterExternal="1")";
    GetSiteOptionSchema().ParseValues(expected, *m_site.Get(), false);
    EXPECT_EQ(TextForm(*m_site.Get()), expected);
    // The text above has 31 keys, one for each schema entry. An entry added to the schema fails
    // here until its key joins the text.
    EXPECT_EQ(GetSiteOptionSchema().GetEntryCount(), 31);

    // A second item shows that reading is more lenient than writing: keys in another letter case,
    // a short lower-case mask and a value without quotes are accepted.
    CSiteHolder again;
    GetSiteOptionSchema().ParseValues(
        R"(filtertags="f" RECURSION="3" filterinclude="*.png" FilterExternal=1)", *again.Get(),
        true);
    EXPECT_EQ(again->GetFilter().GetKindMask(), 0xFu);
    EXPECT_EQ(again->GetIntOption(kSiteRecursion), 3);
    EXPECT_EQ(again->GetFilter().GetIncludeMaskText(), "*.png");
    EXPECT_TRUE(again->GetFilter().GetFollowExternal());
}

TEST_F(SiteItem, DefaultsComeFromTheSchemaAndTheSettings) {
    m_site->SetReplaceAnswer(6);
    m_site->SetInt(kSiteRecursion, 4);
    // Changed after the item was built, so the expectations below hold only if SetDefaults reads
    // the store again instead of keeping what the constructor found.
    m_settings.Set("/data/dl", 0);
    m_site->SetDefaults();
    EXPECT_EQ(m_site->GetReplaceAnswer(), 0);
    EXPECT_EQ(m_site->GetIntOption(kSiteRecursion), 1);
    EXPECT_EQ(m_site->GetIntOption(kSiteIgnoreEmpty), 1);
    EXPECT_TRUE(m_filter.GetIgnoreEmpty()) << "the filter takes the item's default";
    EXPECT_EQ(m_site->GetIntOption(kSitePreservePath), 1);
    EXPECT_EQ(m_site->GetIntOption(kSitePreserveHost), 1);
    EXPECT_EQ(m_site->GetIntOption(kSiteGenericUrl), 0);
    EXPECT_EQ(m_site->GetTextOption(kSiteDestination), "/data/dl");
    EXPECT_EQ(m_site->GetTextOption(kSiteFinishOnMaxRec), "0");
    EXPECT_EQ(m_site->GetTextOption(kSiteUri), "");
    EXPECT_EQ(m_filter.GetKindMask(), kLinkFilterAllBits);
    // SetDefaults leaves the type mask full, unlike a load from an archive, which gives the
    // narrower FFFE5FFF.
    EXPECT_EQ(m_filter.GetTypeMask(), kLinkFilterAllBits);
    EXPECT_EQ(m_filter.GetProtocolMask(), kLinkFilterDefaultSchemes);
    EXPECT_EQ(m_site->GetTextOption(kSiteFilterProtocols), "00000002");

    // The count goes from 1 to 2 and back, so SetDefaults has not touched it and the holder's one
    // reference remains for its destructor.
    EXPECT_EQ(m_site->AddRef(), 2);
    EXPECT_EQ(m_site->Release(), 1);
}

// Texts of ids 0 to 7 change only the filter; ints change the filter field and the map, the
// mask lists only the map.
TEST_F(SiteItem, FilterIdsAreAnsweredByTheFilter) {
    // The read values show the normal form: masks become eight digits, a flag text of "7" reads
    // back as "1", and a mask list loses its blanks and its empty last entry. As a number, a mask
    // list reads 0.
    struct {
        uint16_t id;
        const char* text;
        const char* readText;
        int32_t readInt;
    } const cases[] = {
        {kSiteFilterKinds, "0x00ff", "000000FF", 255},
        {kSiteFilterProtocols, "0000000a", "0000000A", 10},
        {kSiteFilterCaseSensitive, "1", "1", 1},
        {kSiteFilterInclude, " *.html ; *.htm ;", "*.html;*.htm", 0},
        {kSiteFilterIncludeEnable, "7", "1", 1},
        {kSiteFilterExclude, "*.gif", "*.gif", 0},
        {kSiteFilterExcludeEnable, "1", "1", 1},
        {kSiteFilterExternal, "1", "1", 1},
    };
    for (const auto& c : cases) {
        m_site->SetText(c.id, c.text);
        // Starts at a value that no case expects, so a GetInt that returns true without writing
        // the number is caught.
        int32_t number = -1;
        EXPECT_TRUE(m_site->GetInt(c.id, number));
        EXPECT_EQ(number, c.readInt) << c.id;
        EXPECT_EQ(m_site->GetTextOption(c.id), c.readText) << c.id;
        EXPECT_TRUE(m_site->Has(c.id));
        EXPECT_EQ(m_site->GetType(c.id), kPropNone) << "a text stands in the filter only";
    }
    EXPECT_EQ(m_filter.GetKindMask(), 0xFFu);
    EXPECT_EQ(m_filter.GetProtocolMask(), 0xAu);
    EXPECT_TRUE(m_filter.IsCaseSensitive());
    EXPECT_EQ(m_filter.GetIncludeMasks(), (std::vector<std::string>{"*.html", "*.htm"}));
    EXPECT_TRUE(m_filter.IsIncludeEnabled());
    EXPECT_EQ(m_filter.GetExcludeMasks(), std::vector<std::string>{"*.gif"});
    EXPECT_TRUE(m_filter.IsExcludeEnabled());
    EXPECT_TRUE(m_filter.GetFollowExternal());

    m_site->SetInt(kSiteFilterKinds, 0x0F);
    m_site->SetInt(kSiteFilterExternal, 0);
    // The 5 lands in the map, yet reading the id still asks the filter, so the number comes back
    // as 0 and the mask list stays.
    m_site->SetInt(kSiteFilterInclude, 5);
    m_site->SetTextN(kSiteFilterProtocols, "8", 1);
    EXPECT_EQ(m_filter.GetKindMask(), 0x0Fu);
    EXPECT_FALSE(m_filter.GetFollowExternal());
    EXPECT_EQ(m_filter.GetIncludeMaskText(), "*.html;*.htm") << "an int is no mask list";
    EXPECT_EQ(m_site->GetIntOption(kSiteFilterInclude), 0);
    EXPECT_EQ(m_filter.GetProtocolMask(), 8u);
    EXPECT_EQ(m_site->GetType(kSiteFilterKinds), kPropInt);
    EXPECT_EQ(m_site->GetType(kSiteFilterInclude), kPropInt);
}

// The cases fit one rule: skip leading zeros, then at most one x, then take hex digits up to the
// first other character. So "12G4" gives 0x12, while "0xx1" and " 1" give 0. Only the low 32 bits
// stay: "123456789" loses its first digit and gives 0x23456789.
TEST_F(SiteItem, HexMaskTextsReadTheirHexadecimalDigits) {
    struct {
        const char* text;
        uint32_t mask;
    } const cases[] = {
        {"0x00ff", 0xFF},
        {"000xFF", 0xFF},
        {"0X0010", 0x10},
        {"ff", 0xFF},
        {"x7", 7},
        {"", 0},
        {"0", 0},
        {"0x", 0},
        {"G1", 0},
        {"12G4", 0x12},
        {"0xx1", 0},
        {" 1", 0},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x23456789},
        {"0x0000000000000002", 2},
    };
    for (const auto& c : cases) {
        m_site->SetText(kSiteFilterKinds, c.text);
        EXPECT_EQ(m_filter.GetKindMask(), c.mask) << c.text;
        // The option is a signed int, so FFFFFFFF comes back as -1 and must be cast before it is
        // compared with the mask.
        EXPECT_EQ(static_cast<uint32_t>(m_site->GetIntOption(kSiteFilterKinds)), c.mask);
    }
}

// A text that is no number turns a flag on, as an empty one does.
TEST_F(SiteItem, FlagTextsAreOnUnlessTheyReadAsZero) {
    // Leading blanks and a sign are allowed, and digits count up to the first other character:
    // "0abc" reads as 0 and is off, while "-" has no digits and is on.
    struct {
        const char* text;
        bool on;
    } const cases[] = {
        {"0", false}, {" 0", false}, {"-0", false}, {"0x0", false}, {"1", true},     {"-1", true},
        {"2", true},  {"", true},    {"on", true},  {"-", true},    {"0abc", false},
    };
    const uint16_t flagIds[] = {kSiteFilterCaseSensitive, kSiteFilterIncludeEnable,
                                kSiteFilterExcludeEnable, kSiteFilterExternal};
    for (const auto& c : cases) {
        for (uint16_t id : flagIds)
            m_site->SetText(id, c.text);
        EXPECT_EQ(m_filter.IsCaseSensitive(), c.on) << c.text;
        EXPECT_EQ(m_filter.IsIncludeEnabled(), c.on) << c.text;
        EXPECT_EQ(m_filter.IsExcludeEnabled(), c.on) << c.text;
        EXPECT_EQ(m_filter.GetFollowExternal(), c.on) << c.text;
        EXPECT_EQ(m_site->GetTextOption(kSiteFilterExternal), c.on ? "1" : "0");
    }
}

// Sets the option by number, by text and through the schema, since each of these ways has to reach
// the filter's copy too.
TEST_F(SiteItem, IgnoreEmptyIsAlsoTheFiltersFlag) {
    m_site->SetURI("http://h/");
    m_site->SetInt(kSiteIgnoreEmpty, 0);
    EXPECT_FALSE(m_filter.GetIgnoreEmpty());
    EXPECT_EQ(TextForm(*m_site.Get()), R"(URI="http://h/" IgnoreEmpty="0")");
    m_site->SetText(kSiteIgnoreEmpty, "1");
    EXPECT_TRUE(m_filter.GetIgnoreEmpty());
    GetSiteOptionSchema().ParseValues(R"(IgnoreEmpty="0")", *m_site.Get(), false);
    EXPECT_FALSE(m_filter.GetIgnoreEmpty());
}

TEST_F(SiteItem, RemoveAllEmptiesTheMapAndRestoresTheFilterDefaults) {
    GetSiteOptionSchema().ParseValues(
        R"(URI="http://h/" FilterTags="1" FilterProtocols="FF" FilterCaseSens="1")"
        R"( FilterInclude="*.html" FilterIncludeEnable="1" FilterExclude="*.gif")"
        R"( FilterExcludeEnable="1" FilterExternal="1")",
        *m_site.Get(), false);
    // The type mask has no key in the text above, so it is set directly to give RemoveAll
    // something to restore.
    m_site->GetFilter().SetTypeMask(kLinkFilterJobTypes);
    m_site->RemoveAll();
    EXPECT_EQ(DescribeFilter(m_filter), DescribeFilter(CLinkFilter()));
    EXPECT_EQ(m_site->GetType(kSiteRecursion), kPropNone);
    // An absent option reads as 0 or as an empty text. The address is empty by default and stays
    // unwritten, but FinishOnMaxRec defaults to "0" and so appears below with an empty value.
    EXPECT_EQ(m_site->GetTextOption(kSiteUri), "");
    // With the defaults' values gone, the zeros are written.
    EXPECT_EQ(TextForm(*m_site.Get()),
              R"(Recursion="0" IgnoreEmpty="0" FinishOnMaxRec="" GenericURL="0")"
              R"( PreservePath="0" PreserveHost="0")");
}

} // namespace
} // namespace tollaven
