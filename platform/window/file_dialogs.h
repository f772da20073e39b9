#pragma once
// Open and save dialogs behind an interface, so that tests answer them.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace tollaven {

struct SFileDialogRequest {
    QWidget* owner = nullptr;
    std::string title;
    // Pairs of description and patterns joined by '|', patterns by ';', ending with "||":
    // "Queue files (*.tvn)|*.tvn|All files (*.*)|*.*||". Empty shows every file.
    std::string filter;
    std::string startFolder;
    std::string proposedName;
    // Added (without the dot) to a saved name that has none.
    std::string defaultExtension;
    // Save only: ask before replacing an existing file.
    bool overwritePrompt = true;
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen path, nothing when the user cancelled.
    virtual std::optional<std::string> GetOpenFileName(const SFileDialogRequest& request) = 0;
    virtual std::optional<std::string> GetSaveFileName(const SFileDialogRequest& request) = 0;
};

// QFileDialog through the modal runner: the desktop's own dialog when native, else Qt's.
class CQtFileDialogs : public IFileDialogs {
public:
    explicit CQtFileDialogs(bool native = true) : m_native(native) {}
    std::optional<std::string> GetOpenFileName(const SFileDialogRequest& request) override;
    std::optional<std::string> GetSaveFileName(const SFileDialogRequest& request) override;

private:
    std::optional<std::string> Run(const SFileDialogRequest& request, bool save);

    bool m_native;
};

// Qt's name filters for a filter text in the form above; "*.*" becomes "*", every file.
QStringList NameFiltersOf(const std::string& filter);

IFileDialogs& FileDialogs();
// Null puts the Qt ones back; returns the one installed before.
IFileDialogs* SetFileDialogs(IFileDialogs* dialogs);

} // namespace tollaven
