/*
 * Keeps the open modal windows in a process-wide list, newest last, and runs dialogs through the
 * installed runner or their own exec. RunModalDialog pushes and pops by itself; other windows call
 * the push and pop functions in pairs.
 */
#include "platform/window/modal_stack.h"

#include <QDialog>
#include <QPointer>
#include <vector>

namespace tollaven {
namespace {

IModalRunner* g_runner = nullptr;

// Guarded pointers: a window destroyed without being popped simply drops out.
std::vector<QPointer<QWidget>>& Stack() {
    // Never freed, so it can still be used while static objects are destroyed at exit.
    static auto* stack = new std::vector<QPointer<QWidget>>;
    return *stack;
}

// Pops even when the run ends by an exception.
class CStackEntry {
public:
    explicit CStackEntry(QWidget* window) : m_window(window) { PushModalDialog(window); }
    ~CStackEntry() { PopModalDialog(m_window); }
    // A copy would pop the same window twice.
    CStackEntry(const CStackEntry&) = delete;
    CStackEntry& operator=(const CStackEntry&) = delete;

private:
    QWidget* m_window;
};

} // namespace

IModalRunner* SetModalRunner(IModalRunner* runner) {
    IModalRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

void PushModalDialog(QWidget* window) {
    if (window != nullptr) {
        Stack().emplace_back(window);
    }
}

void PopModalDialog(QWidget* window) {
    auto& stack = Stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it == window) {
            // Converts the reverse iterator to the forward one of the same element. From A, B, A,
            // popping A leaves A, B.
            stack.erase(std::next(it).base());
            break;
        }
    }
    std::erase_if(stack, [](const QPointer<QWidget>& entry) { return entry.isNull(); });
}

QWidget* GetTopModalDialog() {
    auto& stack = Stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!it->isNull()) {
            return it->data();
        }
    }
    return nullptr;
}

int RunModalDialog(QDialog& dialog) {
    CStackEntry entry(&dialog);
    return g_runner != nullptr ? g_runner->RunModal(dialog) : dialog.exec();
}

} // namespace tollaven
