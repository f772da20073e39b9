/*
 * Decides from a clamped score of past looks whether the next look is made.
 */
#include "core/tasks/look_policy.h"

#include <algorithm>

namespace tollaven {

bool CLookPolicy::ShouldLook() {
    if (m_score >= 0) {
        return true;
    }
    if (++m_restedChances < kProbeEvery) {
        return false;
    }
    m_restedChances = 0;
    return true;
}

void CLookPolicy::Record(bool found) {
    // From the floor of -4, two finds reach 0 and end the rest.
    m_score = found ? std::min(m_score + 2, kScoreMax) : std::max(m_score - 1, kScoreMin);
}

} // namespace tollaven
