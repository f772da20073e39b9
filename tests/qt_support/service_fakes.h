#pragma once
// Fakes of the desktop services that record what they were asked and answer as told. The
// message boxes, file dialogs, folder picker and tray icon install themselves while they live.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/default_program.h"
#include "platform/shell/folder_picker.h"
#include "platform/shell/tray_icon.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/message_boxes.h"

namespace tollaven {

class CFakeMessageBoxes : public IMessageBoxes {
public:
    struct SAsked {
        std::string text;
        std::string caption;
        uint32_t type;
    };

    CFakeMessageBoxes();
    ~CFakeMessageBoxes() override;

    // Answers in order; OK once they run out.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    const std::vector<SAsked>& Asked() const { return m_asked; }

    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             uint32_t type) override;

private:
    IMessageBoxes* m_previous;
    std::deque<int> m_answers;
    std::vector<SAsked> m_asked;
};

class CFakeFileDialogs : public IFileDialogs {
public:
    struct SAsked {
        bool save;
        SFileDialogRequest request;
    };

    CFakeFileDialogs();
    ~CFakeFileDialogs() override;

    // Answers in order; a cancel once they run out.
    void QueueAnswer(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }
    const std::vector<SAsked>& Asked() const { return m_asked; }

    std::optional<std::string> GetOpenFileName(const SFileDialogRequest& request) override;
    std::optional<std::string> GetSaveFileName(const SFileDialogRequest& request) override;

private:
    std::optional<std::string> Answer(bool save, const SFileDialogRequest& request);

    IFileDialogs* m_previous;
    std::deque<std::optional<std::string>> m_answers;
    std::vector<SAsked> m_asked;
};

class CFakeFolderPicker : public IFolderPicker {
public:
    struct SAsked {
        std::string startFolder;
        std::string title;
    };

    CFakeFolderPicker();
    ~CFakeFolderPicker() override;

    // The folder every call answers; empty is a cancel.
    void SetAnswer(std::string folder) { m_answer = std::move(folder); }
    const std::vector<SAsked>& Asked() const { return m_asked; }

    std::string BrowseForFolder(const std::string& startFolder, const std::string& title,
                                QWidget* owner) override;

private:
    IFolderPicker* m_previous;
    std::string m_answer;
    std::vector<SAsked> m_asked;
};

// Installs itself while it lives.
class CFakeTrayIcon : public ITrayIcon {
public:
    explicit CFakeTrayIcon(bool available = true);
    ~CFakeTrayIcon() override;

    const std::vector<STrayIconSettings>& Shown() const { return m_shown; }
    int HideCount() const { return m_hides; }
    bool IsVisible() const { return m_visible; }
    // What a click on the icon shown does (a TrayActivationCode); false when none is shown.
    bool Click(LParam what);

    bool IsAvailable() const override { return m_available; }
    bool Show(const STrayIconSettings& settings) override;
    void Hide() override;

private:
    ITrayIcon* m_previous;
    bool m_available;
    bool m_visible = false;
    int m_hides = 0;
    std::vector<STrayIconSettings> m_shown;
};

// Reports every open as finished at once, on the calling thread, with the status it was given.
class CFakeDefaultProgram : public IDefaultProgram {
public:
    void SetExitStatus(int status) { m_exitStatus = status; }
    const std::vector<std::string>& Opened() const { return m_opened; }
    int BeepCount() const { return m_beeps; }

    bool Open(const std::string& target, FinishedCallback finished) override;
    void Beep() override { ++m_beeps; }

private:
    int m_exitStatus = 0;
    int m_beeps = 0;
    std::vector<std::string> m_opened;
};

} // namespace tollaven
