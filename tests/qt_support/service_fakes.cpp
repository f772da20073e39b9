/*
 * Stands in for desktop services by recording each request and answering from preset values
 * instead of showing anything. The message box, file dialog, folder picker and tray fakes swap
 * themselves in on construction and keep the service they replaced, so nested fakes of one kind
 * must be destroyed in reverse order.
 */
#include "tests/qt_support/service_fakes.h"

namespace tollaven {

CFakeMessageBoxes::CFakeMessageBoxes() : m_previous(SetMessageBoxes(this)) {}

CFakeMessageBoxes::~CFakeMessageBoxes() {
    SetMessageBoxes(m_previous);
}

int CFakeMessageBoxes::Show(QWidget*, const std::string& text, const std::string& caption,
                            uint32_t type) {
    m_asked.push_back({text, caption, type});
    if (m_answers.empty()) {
        return kAnswerOk;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

CFakeFileDialogs::CFakeFileDialogs() : m_previous(SetFileDialogs(this)) {}

CFakeFileDialogs::~CFakeFileDialogs() {
    SetFileDialogs(m_previous);
}

std::optional<std::string> CFakeFileDialogs::GetOpenFileName(const SFileDialogRequest& request) {
    return Answer(false, request);
}

std::optional<std::string> CFakeFileDialogs::GetSaveFileName(const SFileDialogRequest& request) {
    return Answer(true, request);
}

// Both file dialog calls end here; save tells them apart in the record. A queued nullopt is a
// cancel too, so a test can cancel first and answer a later call.
std::optional<std::string> CFakeFileDialogs::Answer(bool save, const SFileDialogRequest& request) {
    m_asked.push_back({save, request});
    if (m_answers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

CFakeFolderPicker::CFakeFolderPicker() : m_previous(SetFolderPicker(this)) {}

CFakeFolderPicker::~CFakeFolderPicker() {
    SetFolderPicker(m_previous);
}

std::string CFakeFolderPicker::BrowseForFolder(const std::string& startFolder,
                                               const std::string& title, QWidget*) {
    m_asked.push_back({startFolder, title});
    return m_answer;
}

CFakeTrayIcon::CFakeTrayIcon(bool available)
    : m_previous(SetTrayIcon(this)), m_available(available) {}

CFakeTrayIcon::~CFakeTrayIcon() {
    SetTrayIcon(m_previous);
}

bool CFakeTrayIcon::Click(LParam what) {
    // The visibility check comes first because m_shown is empty until a Show succeeds, and back()
    // on an empty vector is undefined. The latest settings are used.
    return m_visible && PostTrayActivation(m_shown.back(), what);
}

bool CFakeTrayIcon::Show(const STrayIconSettings& settings) {
    if (!m_available) {
        // A refused Show is not recorded and leaves the visibility as it was.
        return false;
    }
    m_shown.push_back(settings);
    m_visible = true;
    return true;
}

void CFakeTrayIcon::Hide() {
    ++m_hides;
    m_visible = false;
}

bool CFakeDefaultProgram::Open(const std::string& target, FinishedCallback finished) {
    m_opened.push_back(target);
    // The callback may be empty. When set, it runs before Open returns, so callers see completion
    // first.
    if (finished) {
        finished(m_exitStatus);
    }
    return true;
}

} // namespace tollaven
