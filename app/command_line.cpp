#include "app/command_line.h"

#include "platform/kernel/ascii.h"

namespace tollaven {

void CDownloaderCommandLineInfo::ParseParam(std::string_view text, bool isFlag, bool /*isLast*/) {
    if (isFlag) {
        // The switches an autostart entry or a desktop launcher may pass; the window opens from
        // its stored placement all the same.
        if (EqualsNoCase(text, "winstart") || EqualsNoCase(text, "minimize") ||
            EqualsNoCase(text, "minimized")) {
            m_startMinimized = true;
        }
        return;
    }
    // An empty argument names no file, so a later one still can.
    if (!text.empty() && m_fileName.empty()) {
        m_fileName = text;
        m_shellCommand = kFileOpen;
    }
}

void ParseCommandLine(std::span<const char* const> arguments, CDownloaderCommandLineInfo& info) {
    for (size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index] ? arguments[index] : "";
        const bool isFlag = !argument.empty() && argument.front() == '-';
        info.ParseParam(isFlag ? argument.substr(1) : argument, isFlag,
                        index + 1 == arguments.size());
    }
}

} // namespace tollaven
