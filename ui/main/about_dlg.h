#pragma once
// The About box: the program's name, version and build, what it does, and its legal notice.

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class AboutDialog;
}

namespace tollaven {

// "Tollaven 1.4", then on a second line, indented, the build and its date.
std::string FormatAboutVersionText();

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box through the modal runner and returns its end code.
    int DoModal();

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

} // namespace tollaven
