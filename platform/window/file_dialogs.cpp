/*
 * Shows Qt's file dialogs as a request describes and returns the chosen path. Opening and saving
 * share Run, which configures a dialog, has NameFiltersOf translate the filter text, blocks until
 * the dialog closes and gives nullopt when nothing was chosen. Callers reach the dialogs through
 * FileDialogs, whose implementation SetFileDialogs can replace.
 */
#include "platform/window/file_dialogs.h"

#include <QDir>
#include <QFileDialog>

#include "platform/window/installed_service.h"
#include "platform/window/modal_stack.h"

namespace tollaven {

QStringList NameFiltersOf(const std::string& filter) {
    // Descriptions and pattern lists alternate: "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text
    // (*.txt *.log)" and "All (*)".
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    // The bound drops a last part that has no partner, such as the empty one after a closing bar.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            // "*.*" means every file, but a file dialog here would hide the names without a dot.
            pattern = pattern.trimmed();
            if (pattern == u"*.*") {
                pattern = QStringLiteral("*");
            }
        }
        if (description.isEmpty() || patterns.isEmpty()) {
            continue;
        }
        // Qt reads the patterns from the trailing parentheses, so ours replace any written
        // into the description.
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            // With the parenthesis at position 0 a cut would leave no description, so such a text
            // stays whole.
            if (open > 0) {
                description = description.left(open).trimmed();
            }
        }
        // Passing both texts in one arg call keeps a "%2" written in the description from being
        // replaced.
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(u' ')));
    }
    return filters;
}

std::optional<std::string> CQtFileDialogs::GetOpenFileName(const SFileDialogRequest& request) {
    return Run(request, false);
}

std::optional<std::string> CQtFileDialogs::GetSaveFileName(const SFileDialogRequest& request) {
    return Run(request, true);
}

std::optional<std::string> CQtFileDialogs::Run(const SFileDialogRequest& request, bool save) {
    QFileDialog dialog(request.owner, QString::fromStdString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_native);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QStringList filters = NameFiltersOf(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    // Empty request fields are not passed on, which leaves Qt's own defaults in place.
    if (!request.startFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(request.startFolder));
    }
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    if (!request.proposedName.empty()) {
        dialog.selectFile(QString::fromStdString(request.proposedName));
    }
    // The list is checked as well as the result because first() below needs at least one entry.
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Qt reports paths with forward slashes on every platform; callers get the platform's own
    // separators.
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

IFileDialogs& FileDialogs() {
    return CInstalledService<IFileDialogs, CQtFileDialogs>::Get();
}

IFileDialogs* SetFileDialogs(IFileDialogs* dialogs) {
    return CInstalledService<IFileDialogs, CQtFileDialogs>::Install(dialogs);
}

} // namespace tollaven
