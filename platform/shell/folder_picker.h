#pragma once
// The folder picker behind an interface, so that tests answer it.

#include <cstdint>
#include <string>

class QWidget;

namespace tollaven {

class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // The chosen folder, empty when the user cancelled.
    virtual std::string BrowseForFolder(const std::string& startFolder, const std::string& title,
                                        QWidget* owner) = 0;
};

// QFileDialog for existing folders through the modal runner: the desktop's own when native.
// It opens at the start folder, or at its nearest parent that exists.
class CQtFolderPicker : public IFolderPicker {
public:
    explicit CQtFolderPicker(bool native = true) : m_native(native) {}
    std::string BrowseForFolder(const std::string& startFolder, const std::string& title,
                                QWidget* owner) override;

private:
    bool m_native;
};

IFolderPicker& FolderPicker();
// Null puts the Qt one back; returns the one installed before.
IFolderPicker* SetFolderPicker(IFolderPicker* picker);

// Asks the installed picker for a folder; empty when the user cancelled.
std::string BrowseForFolder(QWidget* owner, const std::string& title,
                            const std::string& startFolder);
// Asks for a folder, titled with the string resource, starting at the control's text, and
// writes a chosen folder into the control. False when the user cancelled.
bool BrowseForFolderIntoControl(QWidget* control, uint32_t titleStringId);

} // namespace tollaven
