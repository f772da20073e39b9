/*
 * Hosts settings pages in one dialog and carries the user's edits from them to the saved settings.
 * AddPage collects the pages in a map by path, and InitDialog then builds them and their tree
 * items, once, so pages have to be added before it runs. After that a change of page, from the
 * tree or from code, goes through SelectPage, where the page on show can refuse to be left. Apply
 * and OK share ApplyPages, which commits the changed pages in map order, then saves and announces.
 * The flag m_inTreeSelection keeps the tree's signal and SelectPage from calling each other in a
 * circle.
 */
#include "ui/options/options_dlg.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "app/app_instance.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_persistence.h"
#include "core/settings/settings_store.h"
#include "platform/window/modal_stack.h"
#include "platform/window/window.h"
#include "platform/window/window_walks.h"
#include "ui/options/options_header.h"
#include "ui/options/settings_page.h"
#include "ui_216_options.h"

namespace tollaven {
namespace {

// Tree item data: the component, the full path with a leading backslash, the order number.
constexpr int kComponentRole = Qt::UserRole;
constexpr int kFullPathRole = Qt::UserRole + 1;
constexpr int kOrderRole = Qt::UserRole + 2;

// The result is a view into the caller's text and lives no longer than it. "\\a\b" gives "a\b"; an
// empty path or one of backslashes alone gives an empty view.
std::string_view DropLeadingBackslashes(std::string_view path) {
    const size_t first = path.find_first_not_of('\\');
    return first == std::string_view::npos ? std::string_view() : path.substr(first);
}

void SetItemData(QTreeWidgetItem* item, const QString& component, const QString& fullPath,
                 int order) {
    item->setData(0, kComponentRole, component);
    item->setData(0, kFullPathRole, fullPath);
    item->setData(0, kOrderRole, order);
}

} // namespace

COptionsDlg::COptionsDlg(std::string initialPath, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::OptionsDialog>()),
      m_initialPath(std::move(initialPath)) {
    m_ui->setupUi(this);
    // The header and the page area take the places of the stand-ins the .ui file holds.
    m_header = new COptionsHeader(this);
    delete m_ui->header->parentWidget()->layout()->replaceWidget(m_ui->header, m_header);
    delete m_ui->header;
    m_ui->header = nullptr;
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pages"));
    delete m_ui->pageFrame->parentWidget()->layout()->replaceWidget(m_ui->pageFrame, m_stack);
    delete m_ui->pageFrame;
    m_ui->pageFrame = nullptr;
    // The empty page is the first in the stack, so it is what shows until SelectPage picks
    // another, and again for tree items that have no page.
    m_blank = new QWidget(m_stack);
    m_stack->addWidget(m_blank);
    // No help file exists here: the button and F1 would lead nowhere.
    m_ui->help->hide();

    connect(m_ui->cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->ok, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(m_ui->apply, &QPushButton::clicked, this, [this] { ApplyPages(); });
    connect(m_ui->categories, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OnTreeSelection(item); });
    EnableApply(false);
}

// Defined here because Ui::OptionsDialog is only declared in the header, and unique_ptr needs the
// full type to delete it.
COptionsDlg::~COptionsDlg() = default;

QTreeWidget* COptionsDlg::GetTree() const {
    return m_ui->categories;
}

QPushButton* COptionsDlg::GetApplyButton() const {
    return m_ui->apply;
}

void COptionsDlg::AddPage(std::unique_ptr<CSettingsPage> page) {
    if (!page)
        return;
    const std::string path(DropLeadingBackslashes(page->GetPath()));
    // An order of -1 means unset. The counter is raised first, so the first such page gets 1, and
    // numbers set by the page itself do not move it.
    if (page->GetOrder() == -1)
        page->SetOrder(++m_lastOrder);
    // From here a Qt parent owns the page, which is why the map can hold plain pointers after
    // release().
    page->setParent(this);
    page->hide();
    auto found = m_pages.find(path);
    if (found != m_pages.end()) {
        delete found->second;
        found->second = page.release();
    } else {
        m_pages.emplace(path, page.release());
    }
}

void COptionsDlg::InitDialog() {
    if (m_initialised)
        return;
    m_initialised = true;
    // The map sorts "connections" before "connections\proxy", so a parent page makes its tree item
    // before its children look for it.
    for (auto& [path, page] : m_pages) {
        page->CreatePage(m_stack);
        m_stack->addWidget(page);
        page->OnInitPage();
        page->SetTreeItem(InsertPagePath(path, page->GetTitle(), page->GetOrder()));
        page->SetModified(false);
        page->SetReady(true);
        page->SetOwner(this);
        // Pages start disabled; SelectPage enables the one it shows and disables the one it
        // leaves.
        page->setEnabled(false);
        page->ExchangeData(false);
    }
    SortRootItems();
    EnableApply(false);
    // A path without a page gives null, which equals the initial m_currentPage, so SelectPage
    // returns at once and the blank page stays.
    SelectPagePath(m_initialPath);
}

int COptionsDlg::DoModal() {
    InitDialog();
    return RunModalDialog(*this);
}

// Walks down the tree one component at a time. For "connections\proxy" the first round finds or
// makes "connections" with the full path "\connections", the second does the same for "proxy"
// below it and returns that item.
QTreeWidgetItem* COptionsDlg::InsertPagePath(std::string_view path, const QString& title,
                                             int order) {
    std::string_view rest = DropLeadingBackslashes(path);
    if (rest.empty())
        return nullptr;
    QTreeWidget* tree = m_ui->categories;
    QTreeWidgetItem* parent = tree->invisibleRootItem();
    QString fullPath;
    while (true) {
        const size_t slash = rest.find('\\');
        const bool last = slash == std::string_view::npos;
        const QString component = QString::fromUtf8(rest.substr(0, slash));
        rest = last ? std::string_view() : rest.substr(slash + 1);
        fullPath += QLatin1Char('\\') + component;
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < parent->childCount() && item == nullptr; ++i) {
            QTreeWidgetItem* child = parent->child(i);
            if (child->data(0, kComponentRole).toString().compare(component, Qt::CaseInsensitive) ==
                0)
                item = child;
        }
        if (item == nullptr) {
            item = new QTreeWidgetItem(parent);
            // An item made on the way to a deeper page borrows that page's order number and shows
            // the bare component as its text, until its own page comes along and overwrites both.
            SetItemData(item, component, fullPath, order);
            item->setText(0, last ? title : component);
            parent->setExpanded(true);
        } else if (last) {
            // The full path is written again in the page's own spelling: tree components match
            // without regard to case, but the lookup in m_pages needs the exact key.
            SetItemData(item, component, fullPath, order);
            item->setText(0, title);
        }
        if (last)
            return item;
        parent = item;
    }
}

// Orders the top level only; children keep the order in which they were inserted. Equal numbers
// stay in insertion order because the sort is stable.
void COptionsDlg::SortRootItems() {
    QTreeWidget* tree = m_ui->categories;
    // Taking items out can move the tree's current item, which would otherwise run OnTreeSelection
    // in the middle of the rebuild.
    const QSignalBlocker blocker(tree);
    std::vector<QTreeWidgetItem*> items;
    while (tree->topLevelItemCount() > 0)
        items.push_back(tree->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->data(0, kOrderRole).toInt() < b->data(0, kOrderRole).toInt();
    });
    for (QTreeWidgetItem* item : items)
        tree->addTopLevelItem(item);
    tree->expandAll();
}

// Handles a selection made in the tree. The flag stays set during the call, so SelectPage knows
// the tree already stands on the item, and putting the selection back after a refusal does not
// start another round.
void COptionsDlg::OnTreeSelection(QTreeWidgetItem* item) {
    if (m_inTreeSelection)
        return;
    m_inTreeSelection = true;
    const QString path = item != nullptr ? item->data(0, kFullPathRole).toString() : QString();
    SelectPagePath(path.toStdString());
    m_inTreeSelection = false;
}

// Moves the tree's selection without reacting to it. The old flag value is restored, not cleared,
// because this also runs inside OnTreeSelection, which still needs it set.
void COptionsDlg::SelectTreeItem(QTreeWidgetItem* item) {
    const bool inside = m_inTreeSelection;
    m_inTreeSelection = true;
    m_ui->categories->setCurrentItem(item);
    m_inTreeSelection = inside;
}

CSettingsPage* COptionsDlg::FindPage(std::string_view path) const {
    const auto found = m_pages.find(DropLeadingBackslashes(path));
    return found != m_pages.end() ? found->second : nullptr;
}

void COptionsDlg::SelectPagePath(std::string_view path) {
    SelectPage(FindPage(path));
}

void COptionsDlg::SelectPage(CSettingsPage* page) {
    if (page == m_currentPage)
        return;
    const bool fromTree = m_inTreeSelection;
    // Leaving a page stores its fields in the working copy first. On refusal nothing has been
    // switched yet, so only the tree's selection has to be put back.
    if (m_currentPage != nullptr && !m_currentPage->ExchangeData(true)) {
        // The user stays on the page whose input was refused.
        SelectTreeItem(m_currentPage->GetTreeItem());
        return;
    }
    if (page != nullptr) {
        page->setEnabled(true);
        m_stack->setCurrentWidget(page);
    } else {
        m_stack->setCurrentWidget(m_blank);
    }
    if (m_currentPage != nullptr)
        m_currentPage->setEnabled(false);
    m_currentPage = page;
    if (!fromTree)
        SelectTreeItem(page != nullptr ? page->GetTreeItem() : nullptr);
    m_currentPath = page != nullptr ? page->GetPath() : std::string();
    m_header->SetTitle(page != nullptr ? page->GetTitle() : QString());
}

// With three changed pages of which the second refuses, the first is committed and saved, the
// second and third stay modified, and the result is false. With no changed page nothing is saved
// and the result is true.
bool COptionsDlg::ApplyPages() {
    m_lastApplySaved = false;
    bool refused = false;
    int committed = 0;
    for (auto& [path, page] : m_pages) {
        if (!page->IsModified())
            continue;
        // The fields are stored before Commit, which works on the working copy, so a page that
        // refuses its fields never gets to Commit.
        if (!page->ExchangeData(true) || !page->Commit()) {
            refused = true;
            break;
        }
        page->SetModified(false);
        ++committed;
    }
    if (committed == 0)
        return !refused;
    // What was committed is saved and announced even when a later page refused: windows that
    // keep settings of their own would otherwise run on values the store no longer holds.
    // The page on show goes into the same save, so that OK needs no second one.
    GetSettingsStore()->SetText(kSettingLastSettingsPath, m_currentPath);
    SaveSettings();
    m_lastApplySaved = true;
    // Computed anew from all pages, since a refusal leaves some of them modified.
    OnPageModified(nullptr);
    if (!refused)
        FocusDialogTabItem(this, false);
    PostToThreadWindows(GetMainWindow(), kSettingsAppliedMessage, 0, 0);
    return !refused;
}

void COptionsDlg::EnableApply(bool enable) {
    m_applyEnabled = enable;
    m_ui->apply->setEnabled(enable);
}

void COptionsDlg::OnPageModified(CSettingsPage*) {
    const bool anyModified = std::any_of(m_pages.begin(), m_pages.end(), [](const auto& entry) {
        return entry.second->IsModified();
    });
    EnableApply(anyModified);
}

void COptionsDlg::accept() {
    if (!ApplyPages())
        return;
    // Copied from this last run alone: if "&Apply" saved earlier and OK then finds nothing
    // changed, this is false, as the page on show may have changed since that save.
    m_savedOnOk = m_lastApplySaved;
    QDialog::accept();
}

} // namespace tollaven
