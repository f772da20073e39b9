#pragma once
// Opening files, folders and addresses with the desktop's default program, with a log line for
// every step and failure. The program that opens them is the window layer's launcher, which
// the application installs; it gets the target as one argument, never through a shell.
//
// Starting the launcher is all a call waits for: its answer comes when it ends, on a thread of
// the launcher's, and then its failure is logged (the log is held until then) and the desktop
// sounds its warning.

#include <string_view>

namespace tollaven {

class IDefaultProgram;
class ILog;

// Installs the launcher (null: none, and every open fails); returns the one installed before.
IDefaultProgram* SetDefaultProgram(IDefaultProgram* launcher);

// Opens the file or address with the verb ("open" is the one verb the desktop knows; any other
// fails as a verb without a program). A relative file is taken in `folder` (the current one
// when empty), an address ("scheme:...") as it is, a "file:" address as its local path.
// True once the launcher has started; false when the arguments are empty, the local file does
// not exist (nothing is started then) or the launcher could not start. The log may be null.
bool ShellExecuteLogged(std::string_view file, std::string_view verb, ILog* log,
                        std::string_view folder = {});
// ShellExecuteLogged with the verb "open".
bool ShellOpen(std::string_view file, ILog* log);
// Opens an address in the user's browser: "mailto:" addresses (any case) through ShellOpen,
// every other one straight to the launcher. False for an empty address.
bool OpenUrlInBrowser(std::string_view url, ILog* log);

} // namespace tollaven
