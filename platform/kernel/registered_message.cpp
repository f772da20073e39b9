#include "platform/kernel/registered_message.h"

#include <map>
#include <mutex>
#include <string>

namespace tollaven {

uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    // Never destroyed: a message may be registered while statics are destroyed at exit.
    static std::mutex* lock = new std::mutex;
    static auto* numbers = new std::map<std::string, uint32_t, std::less<>>;
    std::lock_guard guard(*lock);
    auto found = numbers->find(name);
    if (found != numbers->end()) {
        return found->second;
    }
    const uint32_t next = kFirstRegisteredMessage + static_cast<uint32_t>(numbers->size());
    if (next > kLastRegisteredMessage) {
        return 0;
    }
    numbers->emplace(std::string(name), next);
    return next;
}

} // namespace tollaven
