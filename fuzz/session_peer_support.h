#pragma once
// What the targets that drive a protocol session against a scripted loopback peer share: the
// input cut into the peer's answers, the settings a session reads, and the serving thread with
// the signal that stops it.

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"

namespace tollaven::fuzzing {

inline constexpr std::string_view kAnswerSeparator = "\r\n--next--\r\n";

// The input behind the options byte, cut at each separator; an input without one is one answer.
inline std::vector<std::string> SplitAnswers(std::string_view input) {
    std::vector<std::string> answers;
    for (;;) {
        const size_t end = input.find(kAnswerSeparator);
        answers.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return answers;
        input.remove_prefix(end + kAnswerSeparator.size());
    }
}

// Every setting at its default, and a wait that the peer's script did not foresee costs a
// second, not two minutes.
inline void PrepareSessionSettings() {
    CSettingsSchema* schema = GetSettingsSchema();
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
    GetSettingsStore()->SetInt(kSettingConnectionTimeout, 1);
}

// One serving thread per input, and the descriptor that tells it to end: its waits poll the
// descriptor beside their own.
class CPeerThread {
public:
    CPeerThread() : m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    int GetStopFd() const { return m_stopFd; }

    void Start(std::function<void()> serve) { m_thread = std::thread(std::move(serve)); }
    // Ends the serving thread, then drops the connections it never took on `listeners`.
    void Stop(std::initializer_list<int> listeners) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_stopFd, &one, sizeof(one));
        m_thread.join();
        [[maybe_unused]] ssize_t read = ::read(m_stopFd, &one, sizeof(one));
        for (int listenFd : listeners) {
            for (int fd; (fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
                ::close(fd);
        }
    }

private:
    int m_stopFd;
    std::thread m_thread;
};

} // namespace tollaven::fuzzing
