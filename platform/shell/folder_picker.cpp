#include "platform/shell/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/window/installed_service.h"
#include "platform/window/modal_stack.h"

namespace tollaven {

std::string CQtFolderPicker::BrowseForFolder(const std::string& startFolder,
                                             const std::string& title, QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_native);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!startFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(startFolder));
    }
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // A link to a folder stands for the folder it leads to.
    const QFileInfo chosen(dialog.selectedFiles().first());
    const QString folder = chosen.isSymLink() ? chosen.canonicalFilePath() : chosen.filePath();
    return QDir::toNativeSeparators(folder).toStdString();
}

IFolderPicker& FolderPicker() {
    return CInstalledService<IFolderPicker, CQtFolderPicker>::Get();
}

IFolderPicker* SetFolderPicker(IFolderPicker* picker) {
    return CInstalledService<IFolderPicker, CQtFolderPicker>::Install(picker);
}

} // namespace tollaven
