// Reads hostile command lines (arguments separated by zero bytes): a switch is never taken as
// the file, the file is the first plain argument, and only our three switches minimise.
#include "app/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments{"tollaven"};
    while (!input.empty() && arguments.size() < 64)
        arguments.emplace_back(NextField(input));
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    tollaven::CDownloaderCommandLineInfo info;
    tollaven::ParseCommandLine(argv, info);

    std::string firstPlain;
    bool minimise = false;
    for (size_t index = 1; index < arguments.size(); ++index) {
        // c_str() ends the argument at its first zero byte, as a real argv would.
        const std::string_view argument = argv[index];
        if (!argument.empty() && argument.front() == '-') {
            const std::string_view name = argument.substr(1);
            minimise = minimise || tollaven::EqualsNoCase(name, "winstart") ||
                       tollaven::EqualsNoCase(name, "minimize") ||
                       tollaven::EqualsNoCase(name, "minimized");
        } else if (firstPlain.empty()) {
            firstPlain = argument;
        }
    }
    Require(info.m_fileName == firstPlain);
    Require(info.m_startMinimized == minimise);
    Require(info.m_shellCommand == (firstPlain.empty()
                                        ? tollaven::CDownloaderCommandLineInfo::kFileNew
                                        : tollaven::CDownloaderCommandLineInfo::kFileOpen));
    return 0;
}
