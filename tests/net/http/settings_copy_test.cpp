#include <gtest/gtest.h>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/http/settings_copy.h"

namespace tollaven {
namespace {

// A change to the store after the copy was taken reaches the next read of the copy: a new
// value, a changed one and a removed one, as the store itself would answer.
TEST(SettingsCopy, FollowsEveryChangeOfTheStore) {
    CSettingsStore* store = GetSettingsStore();
    store->RemoveAll();
    store->SetInt(kSettingHttpVersion, 2);
    store->SetText(kSettingUserAgent, "first");
    CSettingsCopy copy;
    EXPECT_EQ(copy.Get().GetIntValue(kSettingHttpVersion), 2);
    EXPECT_EQ(copy.Get().GetTextValue(kSettingUserAgent), "first");
    EXPECT_FALSE(copy.Get().Has(kSettingLogDetails));

    store->SetInt(kSettingHttpVersion, 0);
    store->SetInt(kSettingLogDetails, 1);
    store->Remove(kSettingUserAgent);
    EXPECT_EQ(copy.Get().GetIntValue(kSettingHttpVersion), store->GetIntValue(kSettingHttpVersion));
    EXPECT_EQ(copy.Get().GetIntValue(kSettingLogDetails), 1);
    EXPECT_FALSE(copy.Get().Has(kSettingUserAgent));
    EXPECT_EQ(copy.Get().IsSparse(), store->IsSparse());
    store->RemoveAll();
    EXPECT_FALSE(copy.Get().Has(kSettingLogDetails));
}

} // namespace
} // namespace tollaven
