#pragma once
// A shell namespace in a temporary folder: a home with a desktop ("Schreibtisch", holding a
// folder and a file), a documents folder ("Dokumente") and a mount table with device mounts,
// a pseudo file system, a repeated mount and a line that does not parse. The user's variables
// and the mount table are put back when it goes.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/shell/shell_namespace.h"
#include "tests/support/whole_file.h"

namespace tollaven::testing {

class CFakeShellNamespace {
public:
    CFakeShellNamespace() {
        char pattern[] = "/tmp/tollaven_shellXXXXXX";
        m_home = ::mkdtemp(pattern) != nullptr ? pattern : "";
        namespace fs = std::filesystem;
        fs::create_directories(m_home + "/.config");
        fs::create_directories(m_home + "/Schreibtisch/folder");
        fs::create_directories(m_home + "/Dokumente");
        WriteWholeFile(m_home + "/Schreibtisch/file.txt", "file");
        WriteWholeFile(m_home + "/.config/user-dirs.dirs",
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        WriteWholeFile(m_home + "/mounts", "/dev/sda2 / ext4 rw 0 0\n"
                                           "proc /proc proc rw 0 0\n"
                                           "/dev/sdb1 /mnt/data ext4 rw 0 0\n"
                                           "/dev/sdb2 /mnt/with\\040blank ext4 rw 0 0\n"
                                           "/dev/sdb1 /mnt/data/ ext4 rw 0 0\n"
                                           "/dev/sdc1 " +
                                               m_home +
                                               " ext4 rw 0 0\n"
                                               "/dev/sdd1\n");
        Set("HOME", m_home, m_oldHome);
        Set("XDG_CONFIG_HOME", m_home + "/.config", m_oldConfig);
        SetShellMountTable(m_home + "/mounts");
    }
    ~CFakeShellNamespace() {
        SetShellMountTable(kDefaultMountTable);
        Restore("HOME", m_oldHome);
        Restore("XDG_CONFIG_HOME", m_oldConfig);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }
    CFakeShellNamespace(const CFakeShellNamespace&) = delete;
    CFakeShellNamespace& operator=(const CFakeShellNamespace&) = delete;

    const std::string& Home() const { return m_home; }
    std::string Desktop() const { return m_home + "/Schreibtisch"; }
    std::string Documents() const { return m_home + "/Dokumente"; }

private:
    static void Set(const char* name, const std::string& value, std::optional<std::string>& old) {
        if (const char* current = ::getenv(name))
            old = current;
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& old) {
        if (old)
            ::setenv(name, old->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string m_home;
    std::optional<std::string> m_oldHome;
    std::optional<std::string> m_oldConfig;
};

} // namespace tollaven::testing
