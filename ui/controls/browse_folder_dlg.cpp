/*
 * Keeps a folder string and an editable combo box in step around a modal run. The string goes into
 * the box before the dialog starts and comes back only through accept, so a cancelled run leaves
 * the stored folder as it was.
 */
#include "ui/controls/browse_folder_dlg.h"

#include <QComboBox>
#include <QPushButton>

#include "platform/shell/folder_picker.h"
#include "platform/window/modal_stack.h"
#include "res/resource_ids.h"
#include "ui_261_browse_folder.h"

namespace tollaven {

CBrowseFolderDlg::CBrowseFolderDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BrowseFolderDialog>()) {
    m_ui->setupUi(this);
    connect(m_ui->browse, &QPushButton::clicked, this, [this] { Browse(); });
}

// Defined here because the unique_ptr needs the complete Ui::BrowseFolderDialog to destroy it, and
// the header only declares that type.
CBrowseFolderDlg::~CBrowseFolderDlg() = default;

int CBrowseFolderDlg::DoModal() {
    // The box shows the folder before the runner gets the dialog, shown or not.
    m_ui->folder->setEditText(QString::fromStdString(m_folder));
    return RunModalDialog(*this);
}

void CBrowseFolderDlg::accept() {
    m_folder = m_ui->folder->currentText().toStdString();
    QDialog::accept();
}

void CBrowseFolderDlg::Browse() {
    BrowseForFolderIntoControl(m_ui->folder, kStringBrowseFolder);
}

} // namespace tollaven
