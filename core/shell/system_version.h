#pragma once
// The operating system's version: the tests that choose between code for older and newer
// systems, and the text that support requests show.

#include <cstdint>
#include <string>

namespace tollaven {

// Every system this program runs on has what these tests look for (5.1 is the newest version
// any caller asks about), so each answers true for every argument and callers take their
// modern branches.
bool IsWindowsVersionAtLeast(int major, int minor);
bool IsWindowsVersionAtLeastCached(int major, int minor);
bool IsWindowsXPOrLater();

// The kernel's name, release and machine: "Linux 6.1.0-13-amd64 (x86_64)"; empty when the
// system does not say.
std::string GetWindowsVersionText();
// " (build 2600)"; empty for build 0.
std::string FormatBuildSuffix(uint32_t build);

} // namespace tollaven
