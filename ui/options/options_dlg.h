#pragma once
// The Options dialog ("Settings"): a tree of pages on the left, the page on show with its header
// on the right. The pages edit a working copy of the settings; "OK" and "&Apply" check and
// commit the pages the user changed, save the settings (which tells the other running copies)
// and tell every window under the main window (message 2724). User-interface thread only.
//
// There is no help file on this platform: the help button and F1 are not offered.

#include <QDialog>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class OptionsDialog;
}

namespace tollaven {

class COptionsHeader;
class CSettingsPage;

// Posted with both parameters 0 to every window under the main window once settings were
// committed.
inline constexpr uint32_t kSettingsAppliedMessage = 2724;

class COptionsDlg : public QDialog {
public:
    // `initialPath`: the page to show first ("connections\\proxy"); none when it names no page.
    explicit COptionsDlg(std::string initialPath, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // Takes the page; a page of the same path replaces the one added before. Pages without an
    // order number get the next one, in the order of adding.
    void AddPage(std::unique_ptr<CSettingsPage> page);
    // Builds every page, the tree and the header, and shows the initial page; DoModal calls it,
    // tests that drive the dialog without running it call it themselves. Once only.
    void InitDialog();
    // InitDialog, then the modal run; the end code.
    int DoModal();

    // The tree item of the path (leading backslashes dropped, components compared without
    // regard to case), made when missing; an item made for a missing parent is taken over by
    // that parent's page later. Null for an empty path.
    QTreeWidgetItem* InsertPagePath(std::string_view path, const QString& title, int order);
    // Checks the page on show first: when it refuses, it stays on show. Null shows no page.
    void SelectPage(CSettingsPage* page);
    void SelectPagePath(std::string_view path);
    // Checks and commits every page the user changed, in path order, up to the first that
    // refuses. When any page was committed the settings are saved, with the page on show as
    // the one to open next time, and 2724 goes out, also when a later page refused; "&Apply"
    // then stays enabled while a page is still changed. True when no page refused.
    bool ApplyPages();
    void EnableApply(bool enable);
    // A page became modified (what the pages' 2124 tells): "&Apply" follows.
    void OnPageModified(CSettingsPage* page);

    CSettingsPage* GetCurrentPage() const { return m_currentPage; }
    const std::string& GetCurrentPagePath() const { return m_currentPath; }
    CSettingsPage* FindPage(std::string_view path) const;
    QTreeWidget* GetTree() const;
    COptionsHeader* GetHeader() const { return m_header; }
    QPushButton* GetApplyButton() const;

    // OK: applies and ends only when every page took its changes.
    void accept() override;
    // Whether OK's apply saved the settings, the page on show included: then nothing is left
    // for the end of the dialog to save.
    bool SavedOnOk() const { return m_savedOnOk; }

private:
    void OnTreeSelection(QTreeWidgetItem* item);
    void SortRootItems();
    void SelectTreeItem(QTreeWidgetItem* item);

    std::unique_ptr<Ui::OptionsDialog> m_ui;
    COptionsHeader* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_blank = nullptr;
    std::map<std::string, CSettingsPage*, std::less<>> m_pages; // owned through Qt parents
    std::string m_initialPath;
    std::string m_currentPath;
    CSettingsPage* m_currentPage = nullptr;
    int m_lastOrder = 0;
    bool m_applyEnabled = false;
    bool m_inTreeSelection = false;
    bool m_initialised = false;
    bool m_lastApplySaved = false;
    bool m_savedOnOk = false;
};

} // namespace tollaven
