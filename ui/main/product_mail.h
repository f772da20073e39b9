#pragma once
// Texts made from the program's name and version: the main window's title, and the mailto
// address the "Request for support" command opens.

#include <QString>
#include <string>

namespace tollaven {

// "Tollaven 1.4 - KARSENT Software".
std::string FormatMainFrameTitle();

// "mailto:<support>?subject=...&body=..." with subject "Tollaven 1.4 feedback" and a body
// naming the version, the build and the operating system. Both are percent-encoded whole, so
// that a '&', '#', '%', '?' or '+' in the system's description cannot end a field early.
QString BuildSupportMailAddress(const std::string& supportAddress,
                                const std::string& systemDescription);

} // namespace tollaven
