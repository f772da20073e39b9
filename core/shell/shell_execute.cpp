/*
 * Opens files and addresses with the installed default program and logs the course of each
 * attempt. The public functions lead to Execute, which checks the parameters and the verb, turns a
 * local target into an absolute path that must exist, and passes it to Launch. Launch starts the
 * program, and a COpenReport shared with its callback logs the outcome, which may arrive on its
 * own much later. SetDefaultProgram has to install a launcher first; until then a launch fails as
 * having no associated program.
 */
#include "core/shell/shell_execute.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/files/local_path.h"
#include "core/log/log.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/default_program.h"

namespace tollaven {
namespace {

// The atomic protects the pointer only. Each COpenReport keeps the raw pointer for a later beep,
// so a replaced launcher must live until its callbacks have run.
std::atomic<IDefaultProgram*> g_launcher{nullptr};

// The table's codes that the launcher's answers map to.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorNoAssociation = 31;
constexpr int kErrorAssociationIncomplete = 27;

// What xdg-open's exit statuses mean.
constexpr int kOpenerToolMissing = 3;
constexpr int kOpenerActionFailed = 4;

struct SErrorText {
    int code;
    const char* text;
};

constexpr SErrorText kErrorTexts[] = {
    {0, "The operating system is out of memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied access to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .exe file is invalid (non-Win32\u00AE .exe or error in .exe image)."},
    {26, "A sharing violation occurred."},
    {27, "The file name association is incomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
    {31, "There is no application associated with the given file name extension."},
    {32, "The specified dynamic-link library was not found."},
};

void LogFailure(ILog* log, int code) {
    if (log == nullptr) {
        return;
    }
    // A code without a row is logged by number instead.
    for (const SErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            log->AddLine(kLogError, entry.text);
            return;
        }
    }
    log->WriteFormat(kLogError, "ShellExecute failed, error code: %d.", code);
}

void Fail(IDefaultProgram* launcher, ILog* log, int code) {
    LogFailure(log, code);
    // The beep does not depend on the log, so a failure without one can still be noticed.
    if (launcher != nullptr) {
        launcher->Beep();
    }
}

// "scheme:" as RFC 3986 writes a scheme, two characters at least so that no drive letter
// passes for one.
bool HasScheme(std::string_view text) {
    const size_t colon = text.find(':');
    // A colon at index 1, as in "c:/a", is a drive letter; "http:" has it at 4 and passes.
    if (colon == std::string_view::npos || colon < 2 || !IsAsciiAlpha(text.front())) {
        return false;
    }
    for (char c : text.substr(0, colon)) {
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string CurrentFolder() {
    char buffer[4096];
    // A failing getcwd, for instance on a path longer than the buffer, gives an empty string.
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The local file a target names, absolute (so that it can never pass for an option); empty
// for an address.
std::string LocalFileOf(std::string_view file, std::string_view folder) {
    // A "file:" address has a scheme and yet names a local file, so it is let through here and
    // converted below.
    if (HasScheme(file) && !StartsWithNoCase(file, "file:")) {
        return {};
    }
    const std::string path =
        StartsWithNoCase(file, "file:") ? LocalPathFromFileUrl(file) : std::string(file);
    return MakeAbsolutePath(folder.empty() ? CurrentFolder() : std::string(folder), path);
}

// Statuses 3 and 4 need translating because the table gives 3 another meaning, a path not found,
// and has no row for 4. Other statuses are used as table codes unchanged: 2 reads as file not
// found, 1 is logged by number.
int CodeOfExitStatus(int exitStatus) {
    switch (exitStatus) {
    case kOpenerToolMissing:
        return kErrorNoAssociation;
    case kOpenerActionFailed:
        return kErrorAssociationIncomplete;
    default:
        return exitStatus;
    }
}

// One started open, shared by the caller and the launcher's callback: a launcher that fails at
// once may answer before the caller has written its "OK" line, and the failure belongs after it.
class COpenReport {
public:
    COpenReport(IDefaultProgram* launcher, ILog* log) : m_launcher(launcher), m_log(log) {
        if (m_log != nullptr) {
            // The callback may run after the caller has let go of the log, so the report holds its
            // own reference until its last owner is gone.
            m_log->AddRef();
        }
    }
    ~COpenReport() {
        if (m_log != nullptr) {
            m_log->Release();
        }
    }
    // A copy would release the log a second time without having added a reference.
    COpenReport(const COpenReport&) = delete;
    COpenReport& operator=(const COpenReport&) = delete;

    void Started(const std::string& verb, const std::string& target) {
        std::optional<int> failure;
        {
            // The "OK" line and m_started change under one lock, so a concurrent Finished either
            // stores its failure before them or logs it after them. The failure is thus reported
            // once, and never ahead of the line.
            std::lock_guard guard(m_lock);
            if (m_log != nullptr) {
                m_log->WriteFormat(kLogStatus, "ShellExecute %s: \"%s\" OK.", verb, target);
            }
            m_started = true;
            failure = m_failure;
        }
        // Reported after the lock is released, so that m_lock is not held during the beep.
        if (failure) {
            Fail(m_launcher, m_log, *failure);
        }
    }
    void Finished(int exitStatus) {
        if (exitStatus == 0) {
            return;
        }
        {
            std::lock_guard guard(m_lock);
            // Too early to report: the code is left for Started to pick up.
            if (!m_started) {
                m_failure = CodeOfExitStatus(exitStatus);
                return;
            }
        }
        Fail(m_launcher, m_log, CodeOfExitStatus(exitStatus));
    }

private:
    IDefaultProgram* const m_launcher;
    ILog* const m_log;
    std::mutex m_lock;
    bool m_started = false;       // guarded by m_lock
    std::optional<int> m_failure; // guarded by m_lock
};

// Starts the launcher for the target; true once it runs.
bool Launch(const std::string& target, const std::string& verb, const std::string& shown,
            ILog* log) {
    // Loaded once, so the null check and the call see the same launcher even if another thread
    // swaps it.
    IDefaultProgram* launcher = g_launcher.load();
    if (launcher == nullptr) {
        Fail(nullptr, log, kErrorNoAssociation);
        return false;
    }
    auto report = std::make_shared<COpenReport>(launcher, log);
    // When Open refuses, Started is never called, so a failure the callback may have stored stays
    // silent and only this one is logged. After a successful start, later failures reach the log
    // and the beep but not the return value.
    if (!launcher->Open(target, [report](int exitStatus) { report->Finished(exitStatus); })) {
        Fail(launcher, log, kErrorNoAssociation);
        return false;
    }
    report->Started(verb, shown);
    return true;
}

bool Execute(std::string_view file, std::string_view verb, ILog* log, std::string_view folder,
             bool address) {
    if (file.empty() || verb.empty()) {
        if (log != nullptr) {
            log->AddLine(kLogError, "Empty parameter(s) for shell execute command.");
        }
        return false;
    }
    const std::string target(file);
    const std::string action(verb);
    if (log != nullptr) {
        // The verb is joined with "ing", so "open" reads "opening".
        log->WriteFormat(kLogStatus, "ShellExecute %sing: \"%s\".", action, target);
    }
    IDefaultProgram* launcher = g_launcher.load();
    // Other verbs, such as "print", fail as if no program were associated.
    if (!EqualsNoCase(verb, "open")) {
        Fail(launcher, log, kErrorNoAssociation);
        return false;
    }
    // The launcher gets the resolved path, while the log lines keep showing the target as the
    // caller wrote it.
    std::string opened = target;
    if (!address) {
        const std::string local = LocalFileOf(file, folder);
        if (!local.empty()) {
            struct stat info {};
            // Checked before launching so that a missing file is reported at once; stat follows
            // links, so a link whose target is gone fails as well.
            if (::stat(local.c_str(), &info) != 0) {
                Fail(launcher, log, kErrorFileNotFound);
                return false;
            }
            opened = local;
        }
    }
    return Launch(opened, action, target, log);
}

} // namespace

IDefaultProgram* SetDefaultProgram(IDefaultProgram* launcher) {
    // Returns the previous launcher, which lets the caller put it back later.
    return g_launcher.exchange(launcher);
}

bool ShellExecuteLogged(std::string_view file, std::string_view verb, ILog* log,
                        std::string_view folder) {
    return Execute(file, verb, log, folder, false);
}

bool ShellOpen(std::string_view file, ILog* log) {
    return ShellExecuteLogged(file, "open", log);
}

bool OpenUrlInBrowser(std::string_view url, ILog* log) {
    if (url.empty()) {
        return false;
    }
    if (StartsWithNoCase(url, "mailto:")) {
        return ShellOpen(url, log);
    }
    // Passing true skips the local file step: an address written without a scheme would otherwise
    // be looked up in the current folder and fail as not found.
    return Execute(url, "open", log, {}, true);
}

} // namespace tollaven
