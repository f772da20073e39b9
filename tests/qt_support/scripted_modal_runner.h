#pragma once
// A modal runner for tests: the script gets each dialog as it would run, may set its controls,
// and returns the end code. Installed while the object lives.

#include <QString>
#include <functional>
#include <vector>

#include "platform/window/modal_stack.h"

namespace tollaven {

class CScriptedModalRunner : public IModalRunner {
public:
    using Script = std::function<int(QDialog& dialog)>;

    explicit CScriptedModalRunner(Script script);
    ~CScriptedModalRunner() override;
    CScriptedModalRunner(const CScriptedModalRunner&) = delete;
    CScriptedModalRunner& operator=(const CScriptedModalRunner&) = delete;

    int RunModal(QDialog& dialog) override;

    // The class names of the dialogs run, in order.
    const std::vector<QString>& Runs() const { return m_runs; }

private:
    Script m_script;
    IModalRunner* m_previous;
    std::vector<QString> m_runs;
};

} // namespace tollaven
