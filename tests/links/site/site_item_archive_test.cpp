#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "platform/kernel/archive.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CSiteHolder;
using testing::CSiteSettings;
using testing::DescribeFilter;

// A job with masks, schemes, kinds, case, other sites, PreservePath 0 and a POST body, as the
// queue file holds it: the filter's ids 0 to 7 as texts before the map's own entries.
constexpr char kJobBytes[] = "MDSA\x11\x00\x00\x00"
                             "\x00\x00\x04\x08"
                             "0000000E"
                             "\x01\x00\x04\x08"
                             "0000000A"
                             "\x02\x00\x04\x01"
                             "1"
                             "\x03\x00\x04\x0C"
                             "*.html;*.htm"
                             "\x04\x00\x04\x01"
                             "1"
                             "\x05\x00\x04\x05"
                             "*.gif"
                             "\x06\x00\x04\x01"
                             "1"
                             "\x07\x00\x04\x01"
                             "1"
                             "\x64\x00\x04\x09"
                             "http://h/"
                             "\x66\x00\x04\x03"
                             "/dl"
                             "\x69\x00\x01\x01\x00\x00\x00"
                             "\x6A\x00\x04\x03"
                             "a=1"
                             "\x74\x00\x01\x01\x00\x00\x00"
                             "\x76\x00\x01\x01\x00\x00\x00"
                             "\x78\x00\x04\x01"
                             "0"
                             "\x79\x00\x01\x01\x00\x00\x00"
                             "\x7B\x00\x01\x01\x00\x00\x00";
const std::string_view kJob(kJobBytes, sizeof kJobBytes - 1);

class SiteItemArchive : public ::testing::Test {
protected:
    static std::string Store(const CSiteItem& item) {
        std::string bytes;
        CArchiveWriter writer(bytes);
        item.SerializeProperties(writer);
        return bytes;
    }
    // Loads into an item whose filter and options were changed first, so that nothing of them
    // may survive the load.
    CSiteItem* Load(std::string_view bytes) {
        CSiteItem* item = m_loaded.Get();
        GetSiteOptionSchema().ParseValues(
            R"(FilterTags="1" FilterInclude="*.x" FilterIncludeEnable="1" Recursion="9")", *item,
            false);
        CArchiveReader reader(bytes);
        item->SerializeProperties(reader);
        EXPECT_TRUE(reader.IsAtEnd());
        return item;
    }

    CSiteSettings m_settings{"/dl", 1};
    CSiteHolder m_loaded;
    const CLinkFilter& m_filter = m_loaded->GetFilter();
};

TEST_F(SiteItemArchive, JobComesBackWithItsFilterAndOptions) {
    auto* job = new CSiteItem();
    GetSiteOptionSchema().ParseValues(
        R"(URI="http://h/" FilterTags="E" FilterProtocols="A" FilterCaseSens="1")"
        R"( FilterInclude="*.html;*.htm" FilterIncludeEnable="1" FilterExclude="*.gif")"
        R"( FilterExcludeEnable="1" FilterExternal="1" PreservePath="0" EnablePOST="1")"
        R"( POSTData="a=1")",
        *job, false);
    const std::string stored = Store(*job);
    job->Release();
    ASSERT_EQ(stored, kJob);

    CSiteItem* item = Load(kJob);
    // The type mask has no id: a loaded job gets the one every job starts with.
    EXPECT_EQ(DescribeFilter(m_filter), "kinds E types FFFE5FFF schemes A case 1 external 1 "
                                        "empty 1 include 1 \"*.html;*.htm\" exclude 1 \"*.gif\"");
    EXPECT_EQ(item->GetIntOption(kSitePreservePath), 0);
    EXPECT_EQ(item->GetIntOption(kSiteEnablePost), 1);
    EXPECT_EQ(item->GetTextOption(kSitePostData), "a=1");
    EXPECT_EQ(item->GetIntOption(kSiteRecursion), 1);
    EXPECT_EQ(item->GetType(kSiteFilterInclude), kPropNone) << "filter texts leave the map";
    EXPECT_EQ(Store(*item), kJob);
}

// A file of an earlier version carries no filter ids: the loaded item has the default filter
// and exactly the stored options, an absent one reading 0.
TEST_F(SiteItemArchive, FileWithoutFilterIdsLoadsTheDefaultFilter) {
    constexpr char kBytes[] = "MDSA\x02\x00\x00\x00"
                              "\x64\x00\x04\x09"
                              "http://h/"
                              "\x74\x00\x01\x03\x00\x00\x00";
    CSiteItem* item = Load(std::string_view(kBytes, sizeof kBytes - 1));
    // "IgnoreEmpty" was not stored either.
    EXPECT_EQ(DescribeFilter(m_filter), "kinds FFFFFFFF types FFFE5FFF schemes 2 case 0 external "
                                        "0 empty 0 include 0 \"\" exclude 0 \"\"");
    EXPECT_EQ(item->GetTextOption(kSiteUri), "http://h/");
    EXPECT_EQ(item->GetIntOption(kSiteRecursion), 3);
    EXPECT_EQ(item->GetIntOption(kSitePreservePath), 0);
}

// A filter value stored as an int (set by number) is taken up as well.
TEST_F(SiteItemArchive, FilterIdsStoredAsNumbersAreApplied) {
    constexpr char kBytes[] = "MDSA\x02\x00\x00\x00"
                              "\x00\x00\x01\x0F\x00\x00\x00"
                              "\x07\x00\x01\x01\x00\x00\x00";
    Load(std::string_view(kBytes, sizeof kBytes - 1));
    EXPECT_EQ(m_filter.GetKindMask(), 0xFu);
    EXPECT_TRUE(m_filter.GetFollowExternal());
}

TEST_F(SiteItemArchive, EmptyItemReadsBackWithTheDefaults) {
    CSiteItem* item = Load("MDSE");
    EXPECT_EQ(item->GetIntOption(kSiteRecursion), 1);
    EXPECT_EQ(item->GetIntOption(kSitePreservePath), 1);
    EXPECT_EQ(item->GetIntOption(kSiteIgnoreEmpty), 1);
    EXPECT_EQ(item->GetTextOption(kSiteDestination), "/dl");
    EXPECT_EQ(DescribeFilter(m_filter), "kinds FFFFFFFF types FFFE5FFF schemes 2 case 0 external "
                                        "0 empty 1 include 0 \"\" exclude 0 \"\"");
}

TEST_F(SiteItemArchive, BrokenInputThrowsAndLeavesAnEmptyItem) {
    const std::string_view cut = kJob.substr(0, kJob.size() - 2);
    CSiteItem* item = m_loaded.Get();
    CArchiveReader reader(cut);
    EXPECT_THROW(item->SerializeProperties(reader), CArchiveException);
    EXPECT_EQ(item->GetType(kSiteUri), kPropNone);
    EXPECT_EQ(DescribeFilter(m_filter), DescribeFilter(CLinkFilter()));
}

} // namespace
} // namespace tollaven
