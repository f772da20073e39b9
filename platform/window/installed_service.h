#pragma once
// A process-wide service that tests replace: the installed one when there is one, else the
// default (made on first use). User-interface thread only.

#include <utility>

namespace tollaven {

template <class TInterface, class TDefault>
class CInstalledService {
public:
    static TInterface& Get() {
        static TDefault fallback;
        return s_installed != nullptr ? *s_installed : fallback;
    }
    // Null puts the default back; returns the one installed before.
    static TInterface* Install(TInterface* service) { return std::exchange(s_installed, service); }

private:
    static inline TInterface* s_installed = nullptr;
};

} // namespace tollaven
