/*
 * Finds the user's folders from the environment first and from system data second, and creates
 * private folder paths. A base folder comes from its own variable or, failing that, from a fixed
 * name below the home folder, which itself falls back from HOME to the password database. A user
 * folder goes one step further: the config folder leads to a text file whose lines are unquoted
 * and then expanded against home. Nothing is cached, and failure travels up as an empty string or
 * false.
 */
#include "platform/kernel/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tollaven {
namespace {

// user-dirs.dirs is a handful of lines; anything far larger is not one.
constexpr std::streamsize kMaxUserDirsFileSize = 64 * 1024;

// The size test keeps the root folder: "/home/u//" becomes "/home/u", while "//" stops at "/".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string AbsoluteEnvironmentPath(const char* variable) {
    const char* value = std::getenv(variable);
    // An empty variable fails here too, since its first character is the terminator, so unset,
    // empty and relative values all look the same to the caller.
    if (value == nullptr || value[0] != '/')
        return {};
    return WithoutTrailingSlashes(value);
}

std::string HomeFromPasswordDatabase() {
    // sysconf gives -1 when there is no fixed limit, so this size is only a first guess. On ERANGE
    // the buffer doubles, 16384 to 32768 and so on, until it has reached 1 MiB.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    // pw_dir points into the local buffer, so the text must be copied out before returning.
    return WithoutTrailingSlashes(found->pw_dir);
}

std::string BaseFolder(const char* variable, const char* underHome) {
    std::string path = AbsoluteEnvironmentPath(variable);
    if (!path.empty())
        return path;
    const std::string home = GetHomeFolder();
    return home.empty() ? std::string() : home + "/" + underHome;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Lines are split at '\n' alone, so CRLF line ends leave a '\r' here, which would otherwise
    // count as text after the closing quote.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The text between the double quotes of `value`, with backslash escapes undone; false when the
// quotes are missing or anything but blanks follows the closing one.
bool UnquoteValue(std::string_view value, std::string& out) {
    if (value.size() < 2 || value.front() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"')
            return TrimBlanks(value.substr(i + 1)).empty();
        if (c == '\\') {
            // The escaped character is taken as it stands, so \" adds a quote without ending the
            // value. A backslash with nothing after it fails the value.
            if (++i == value.size())
                return false;
            out += value[i];
        } else {
            out += c;
        }
    }
    return false;
}

bool ExpandUserDirsValue(const std::string& value, std::string_view home, std::string& path) {
    constexpr std::string_view kHome = "$HOME";
    // $HOME counts only as a whole name: with home "/home/u", "$HOME/Music" gives "/home/u/Music",
    // but "$HOMES/x" fits neither form and is refused.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        if (home.empty())
            return false;
        path = WithoutTrailingSlashes(std::string(home) + value.substr(kHome.size()));
        return true;
    }
    if (value.starts_with('/')) {
        path = WithoutTrailingSlashes(value);
        return true;
    }
    return false;
}

} // namespace

std::string GetHomeFolder() {
    std::string home = AbsoluteEnvironmentPath("HOME");
    return home.empty() ? HomeFromPasswordDatabase() : home;
}

std::string GetXdgConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string GetXdgDataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetXdgCacheHome() {
    return BaseFolder("XDG_CACHE_HOME", ".cache");
}

bool ParseUserDirsText(std::string_view text, std::string_view name, std::string_view home,
                       std::string& path) {
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    bool found = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The size test must come before the index, as a line may consist of the key alone.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        // Each line is worked out in locals, so an unusable later line leaves the path of an
        // earlier good one in place.
        std::string value;
        std::string expanded;
        if (UnquoteValue(line.substr(key.size() + 1), value) &&
            ExpandUserDirsValue(value, home, expanded)) {
            path = std::move(expanded);
            found = true;
        }
    }
    return found;
}

std::string GetXdgUserFolder(std::string_view name) {
    const std::string config = GetXdgConfigHome();
    if (config.empty())
        return {};
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    if (!file)
        return {};
    std::string text(kMaxUserDirsFileSize, '\0');
    file.read(text.data(), kMaxUserDirsFileSize);
    // A file shorter than the buffer ends the read early; cutting to the count drops the zero
    // bytes left behind it.
    text.resize(static_cast<size_t>(file.gcount()));
    std::string path;
    return ParseUserDirsText(text, name, GetHomeFolder(), path) ? path : std::string();
}

bool CreatePrivateFolderPath(std::string_view path) {
    if (path.empty() || path.front() != '/')
        return false;
    size_t position = 1;
    while (position <= path.size()) {
        size_t end = path.find('/', position);
        if (end == std::string_view::npos)
            end = path.size();
        // A doubled or trailing slash gives an empty level, which is skipped: "/a//b/" makes "/a"
        // and then "/a//b".
        if (end > position) {
            const std::string level(path.substr(0, end));
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        position = end + 1;
    }
    // EEXIST is also the answer when a plain file has the name, so only this check proves that the
    // path ends in a folder.
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace tollaven
