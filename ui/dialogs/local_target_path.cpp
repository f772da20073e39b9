#include "ui/dialogs/local_target_path.h"

#include <QDialog>

#include "core/files/file_system.h"
#include "core/files/local_path.h"
#include "core/files/safe_local_path.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/text_split.h"
#include "core/url/url_parts.h"
#include "core/url/url_scheme.h"
#include "platform/window/file_dialogs.h"
#include "ui/controls/browse_folder_dlg.h"

namespace tollaven {
namespace {

// Not in a name of the other platform, where trees of downloads are often copied to.
constexpr std::string_view kForeignNameCharacters = "<>*?\"|:";

void ReplaceCharacters(std::string& text, std::string_view set) {
    for (char& c : text) {
        if (set.find(c) != std::string_view::npos)
            c = '_';
    }
}

// Where a question for a target opens: the folder last chosen while it exists, else the
// given local path's folder (the path itself when it is one).
std::string FindStartFolder(std::string_view pathOrAddress) {
    std::string start = GetSettingsStore()->GetTextValue(kSettingLastOpenedFolder);
    if (!pathOrAddress.empty() && IsLocalPathString(pathOrAddress) && !FolderExists(start))
        start = FolderExists(pathOrAddress) ? std::string(pathOrAddress)
                                            : std::string(GetFolderPart(pathOrAddress));
    return start;
}

// The folder picked, ending in one '/'; empty when none was picked. The root folder trims to
// nothing but is a folder all the same.
std::string AskFolder(const std::string& start, QWidget* parent) {
    CBrowseFolderDlg dialog(parent);
    dialog.SetFolder(start);
    if (dialog.DoModal() != QDialog::Accepted)
        return {};
    std::string folder = dialog.GetFolder();
    const bool rooted = folder.starts_with('/');
    while (!folder.empty() && IsPathSeparator(folder.back()))
        folder.pop_back();
    if (folder.empty() && !rooted)
        return {};
    folder.push_back('/');
    return folder;
}

} // namespace

std::string MakeProposedLocalName(std::string_view address) {
    address = TrimWhiteSpace(address);
    const std::string whole = GetDefaultLocalName(address);
    std::string name(GetFileNamePart(whole));
    // Separators first: the safe-path rules below would otherwise keep what follows one as a
    // folder of its own.
    ReplaceCharacters(name, "/\\");
    name = MakeSafeRelativePath(name);
    ReplaceCharacters(name, kForeignNameCharacters);
    if (name.empty())
        name = IsFtpFamily(GetUrlScheme(address, false)) ? "[default]" : "[default].html";
    return name;
}

std::string MakeLocalTargetPath(bool folderMode, std::string_view pathOrAddress, bool save,
                                QWidget* parent, const std::string& filter, bool overwritePrompt) {
    const std::string start = FindStartFolder(pathOrAddress);
    std::string answer;
    std::string lastFolder;
    if (folderMode) {
        answer = AskFolder(start, parent);
        lastFolder = answer;
    } else {
        SFileDialogRequest request;
        request.owner = parent;
        request.filter = filter;
        request.startFolder = start;
        request.proposedName = MakeProposedLocalName(pathOrAddress);
        request.overwritePrompt = overwritePrompt;
        const std::optional<std::string> chosen =
            save ? FileDialogs().GetSaveFileName(request) : FileDialogs().GetOpenFileName(request);
        if (chosen.has_value()) {
            answer = *chosen;
            lastFolder = GetFolderPart(answer);
        }
    }
    if (!answer.empty())
        GetSettingsStore()->SetText(kSettingLastOpenedFolder, lastFolder);
    return answer;
}

} // namespace tollaven
