#pragma once
// Whether a pool worker whose job just returned should look for the next job before it sleeps
// (or the walker thread for the next ends of its fetches, with a policy of its own).
// A look pays when a job comes within the look time (the wake of a sleeping worker is saved) and
// costs a spinning core when none comes. The policy keeps a score of recent looks: a look that
// found a job raises it by two, one in vain lowers it by one, so workers keep looking while at
// least a third of the looks find a job. Below zero the workers rest from looking and only every
// so many chances make a probe, whose outcome counts as any look's: a load that hands jobs over
// quickly again brings the look back. Not thread-safe: the pool calls it under its lock, the
// walker only on its thread.

namespace tollaven {

class CLookPolicy {
public:
    static constexpr int kScoreMax = 8;
    static constexpr int kScoreMin = -4;
    // While resting, one chance in this many is a probe.
    static constexpr int kProbeEvery = 16;

    // Called as a worker could look; true when it should.
    bool ShouldLook();
    // The outcome of a look that ShouldLook allowed.
    void Record(bool found);

private:
    int m_score = kScoreMax;
    int m_restedChances = 0;
};

} // namespace tollaven
