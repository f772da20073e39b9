#include <gtest/gtest.h>

#include <string>

#include "core/tasks/look_policy.h"

namespace tollaven {
namespace {

// Offers the policy `chances` chances to look; each look it allows finds a job or not by the
// next letter of `outcomes` ('h' found, 'm' in vain), repeated. Returns how many looks it allowed.
int CountLooks(CLookPolicy& policy, const std::string& outcomes, int chances) {
    int looks = 0;
    for (int chance = 0; chance < chances; ++chance) {
        if (policy.ShouldLook()) {
            policy.Record(outcomes[looks % outcomes.size()] == 'h');
            ++looks;
        }
    }
    return looks;
}

TEST(LookPolicy, WorkersLookWhileLooksPayAndMostlyRestWhileTheyDoNot) {
    struct SCase {
        const char* outcomes;
        int chances;
        int minLooks;
        int maxLooks;
    };
    const SCase cases[] = {
        {"h", 1000, 1000, 1000},   // every look finds a job
        {"hmm", 1000, 1000, 1000}, // one in three still pays
        {"mmh", 1000, 1000, 1000}, // whichever comes first
        {"hmmm", 3000, 1, 3000 / 4},
        {"mmmmmmmmh", 3000, 1, 3000 / 8},
        // In vain throughout: a few looks, then one probe every so many chances.
        {"m", 3000, 3000 / CLookPolicy::kProbeEvery,
         3000 / CLookPolicy::kProbeEvery + CLookPolicy::kScoreMax - CLookPolicy::kScoreMin},
    };
    for (const SCase& c : cases) {
        CLookPolicy policy;
        const int looks = CountLooks(policy, c.outcomes, c.chances);
        EXPECT_GE(looks, c.minLooks) << c.outcomes;
        EXPECT_LE(looks, c.maxLooks) << c.outcomes;
    }
}

// However long the looks were in vain, a few probes that find a job bring the look back at
// every chance.
TEST(LookPolicy, ProbesThatFindJobsBringTheLookBackAfterAnyRunOfMisses) {
    for (const int misses : {20, 100000}) {
        CLookPolicy policy;
        CountLooks(policy, "m", misses);
        EXPECT_LE(CountLooks(policy, "m", CLookPolicy::kProbeEvery), 1) << misses;
        CountLooks(policy, "h", 4 * CLookPolicy::kProbeEvery);
        EXPECT_EQ(CountLooks(policy, "h", 100), 100) << misses;
    }
}

} // namespace
} // namespace tollaven
