#pragma once
// "Settings..." (Alt+F7): the Options dialog over a working copy of the settings, opened on the
// page shown last. The page on show is remembered and the settings saved when it closes, also
// after Cancel (only what was applied changed).

class QWidget;

namespace tollaven {

class COptionsDlg;
class CPropertyMap;

// Adds General, Connection, Proxy, HTTP and FTP, each over `working` and committing to `real`.
void AddOptionsPages(COptionsDlg& dialog, CPropertyMap& working, CPropertyMap& real);
void ShowOptionsDialog(QWidget* parent = nullptr);

} // namespace tollaven
