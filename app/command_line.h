#pragma once
// What the program is started with: the queue file to open and the start-minimised switches.
// No windows here, so the executable's start-up and the tests share one parser.
//
// Only '-' starts a switch. Windows programs also take '/', but here every absolute path begins
// with '/', and a queue file given by its path must be opened, never read as an unknown switch.

#include <span>
#include <string>
#include <string_view>

namespace tollaven {

class CDownloaderCommandLineInfo {
public:
    enum EShellCommand { kFileNew, kFileOpen };

    // One parameter: `text` without its switch character when `isFlag`. "winstart", "minimize"
    // and "minimized", in any case, set the start-minimised flag; other switches are ignored;
    // the first plain parameter becomes the file to open and later ones are ignored.
    void ParseParam(std::string_view text, bool isFlag, bool isLast);

    bool m_startMinimized = false;
    EShellCommand m_shellCommand = kFileNew;
    // UTF-8, as given; empty when no file was named.
    std::string m_fileName;
};

// Hands every argument after the program's name to info.ParseParam.
void ParseCommandLine(std::span<const char* const> arguments, CDownloaderCommandLineInfo& info);

} // namespace tollaven
