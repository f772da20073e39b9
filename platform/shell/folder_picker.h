#pragma once
// The folder picker behind an interface, so that tests answer it.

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

} // namespace tollaven
