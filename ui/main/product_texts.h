#pragma once
// The program's name, version and maker as its windows show them: the main window's title,
// the About box and the support mail.

namespace tollaven {

inline constexpr char kProductName[] = "Tollaven";
inline constexpr char kProductVersion[] = "1.4";
inline constexpr char kCompanyName[] = "KARSENT Software";
// Shown after the version; empty for a release.
inline constexpr char kProductVersionSuffix[] = "";
inline constexpr char kProductBuild[] = "Build 41123";
inline constexpr char kProductBuildDate[] = "Nov 23 2004";

} // namespace tollaven
