/*
 * Installs itself as the modal runner, logs each dialog's class name before the script runs, and
 * reinstates the previous runner when destroyed.
 */
#include "tests/qt_support/scripted_modal_runner.h"

#include <QDialog>

namespace tollaven {

CScriptedModalRunner::CScriptedModalRunner(Script script)
    : m_script(std::move(script)), m_previous(SetModalRunner(this)) {}

CScriptedModalRunner::~CScriptedModalRunner() {
    SetModalRunner(m_previous);
}

int CScriptedModalRunner::RunModal(QDialog& dialog) {
    m_runs.push_back(QString::fromLatin1(dialog.metaObject()->className()));
    return m_script(dialog);
}

} // namespace tollaven
