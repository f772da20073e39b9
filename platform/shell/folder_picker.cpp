/*
 * Asks the user for an existing folder through whichever picker is installed, the Qt one by
 * default. BrowseForFolderIntoControl starts from the control's text and writes back only a
 * non-empty answer; along the whole path an empty string stands for a cancelled choice.
 */
#include "platform/shell/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/window/control_text.h"
#include "platform/window/installed_service.h"
#include "platform/window/modal_stack.h"
#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

// The folder itself when it exists, else its nearest parent that does; empty when none does.
QString NearestExistingFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    // The path is made absolute and cleaned first, so that the walk upwards meets no ".." or
    // trailing slash. If only /home/a exists, /home/a/gone/deep leads to /home/a on the third
    // look.
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(at).isDir()) {
        const QString parent = QFileInfo(at).path();
        // The root is its own parent; without this test the loop would not end there.
        if (parent == at) {
            return {};
        }
        at = parent;
    }
    return at;
}

} // namespace

std::string CQtFolderPicker::BrowseForFolder(const std::string& startFolder,
                                             const std::string& title, QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(title));
    // Qt wants this option set before the dialog's other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_native);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString start = NearestExistingFolder(QString::fromStdString(startFolder));
    if (!start.isEmpty()) {
        dialog.setDirectory(start);
    }
    // An accepted dialog without a selection counts as cancelled, which also keeps first() off an
    // empty list.
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // A link to a folder stands for the folder it leads to.
    const QFileInfo chosen(dialog.selectedFiles().first());
    // A link whose target is gone has an empty canonical path and so comes back as if cancelled.
    const QString folder = chosen.isSymLink() ? chosen.canonicalFilePath() : chosen.filePath();
    return QDir::toNativeSeparators(folder).toStdString();
}

IFolderPicker& FolderPicker() {
    return CInstalledService<IFolderPicker, CQtFolderPicker>::Get();
}

IFolderPicker* SetFolderPicker(IFolderPicker* picker) {
    return CInstalledService<IFolderPicker, CQtFolderPicker>::Install(picker);
}

std::string BrowseForFolder(QWidget* owner, const std::string& title,
                            const std::string& startFolder) {
    return FolderPicker().BrowseForFolder(startFolder, title, owner);
}

bool BrowseForFolderIntoControl(QWidget* control, uint32_t titleStringId) {
    if (control == nullptr) {
        return false;
    }
    const std::string title = CResourceLoader::Program().LoadString(titleStringId).toStdString();
    // A control without a parent is its own window; the dialog then gets no owner.
    QWidget* owner = control->parentWidget() != nullptr ? control->window() : nullptr;
    const std::string folder = BrowseForFolder(owner, title, GetControlText(control).toStdString());
    if (folder.empty()) {
        return false;
    }
    SetControlText(control, QString::fromStdString(folder));
    return true;
}

} // namespace tollaven
