#pragma once
// "Browse for Folder": the folder a download is saved into, typed into the combo box or
// picked with "&Browse..." through the desktop's folder picker.

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class BrowseFolderDialog;
}

namespace tollaven {

class CBrowseFolderDlg : public QDialog {
public:
    explicit CBrowseFolderDlg(QWidget* parent = nullptr);
    ~CBrowseFolderDlg() override;

    // The folder (UTF-8): shown in the combo box when the dialog runs, and what the box held
    // when it ended with OK.
    const std::string& GetFolder() const { return m_folder; }
    void SetFolder(std::string folder) { m_folder = std::move(folder); }

    // Runs the dialog through the modal runner and returns its end code.
    int DoModal();

    // OK: takes the combo box's text as the folder before the dialog ends.
    void accept() override;

private:
    // The folder picker, titled "Browse Folder", starting at the typed folder; a folder chosen
    // replaces the box's text.
    void Browse();

    std::unique_ptr<Ui::BrowseFolderDialog> m_ui;
    std::string m_folder;
};

} // namespace tollaven
