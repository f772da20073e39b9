#pragma once
// The peak memory of one run of a piece of work, measured alone in a child process, for the
// benchmarks that print it beside their times.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tollaven::bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline long ReadStatusKiB(const char* field) {
    FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = 0;
    const size_t length = std::strlen(field);
    while (file != nullptr && std::fgets(line, sizeof(line), file) != nullptr)
        if (std::strncmp(line, field, length) == 0)
            value = std::strtol(line + length, nullptr, 10);
    if (file != nullptr)
        std::fclose(file);
    return value;
}

// How far, in MiB, the resident size of a child rises above its start while it runs `decode`
// once.
template <typename Decode>
double MeasurePeakMiB(Decode decode) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Free heap pages the parent kept would otherwise be reused without counting.
        malloc_trim(0);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear); // the high-water mark starts again from here
            std::fclose(clear);
        }
        const long start = ReadStatusKiB("VmRSS:");
        decode();
        const long rise = ReadStatusKiB("VmHWM:") - start;
        (void)!write(channel[1], &rise, sizeof(rise));
        _exit(0);
    }
    long rise = -1024;
    (void)!read(channel[0], &rise, sizeof(rise));
    close(channel[0]);
    close(channel[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<double>(rise) / 1024.0;
}

} // namespace tollaven::bench
