#pragma once
// Every modal window (dialog, message box, file or folder picker, print dialog) runs through one
// runner that keeps it on the process-wide stack of open modal windows. The main frame sits at
// the bottom for its whole life; the top is the window that should come to the front when the
// program is brought back. Tests install a scripted runner, so nothing waits on a person.
// User-interface thread only.

#include <QWidget>

class QDialog;

namespace tollaven {

// Runs a modal dialog to its end and returns its end code.
class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    virtual int RunModal(QDialog& dialog) = 0;
};

// Installs the runner (null: the dialog's own exec()); returns the one installed before.
IModalRunner* SetModalRunner(IModalRunner* runner);

void PushModalDialog(QWidget* window);
// Removes the most recent entry of the window; nothing when it is not on the stack.
void PopModalDialog(QWidget* window);
// The most recently pushed window still alive, or null.
QWidget* GetTopModalDialog();
// The dialog's end code, with the dialog on the stack while it runs.
int RunModalDialog(QDialog& dialog);

} // namespace tollaven
