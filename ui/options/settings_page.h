#pragma once
// The base of the Options pages: a page made from its .ui file that shows a working copy of the
// settings through its binding table, tells the dialog when the user changed something, checks
// what was typed and copies its settings into the real store when the dialog applies them.
// User-interface thread only.

#include <QWidget>
#include <cstdint>
#include <string>

#include "ui/options/settings_binding.h"

class QTreeWidgetItem;

namespace tollaven {

class COptionsDlg;
class CPropertyMap;

class CSettingsPage : public QWidget {
public:
    // `working`: the copy the controls read and write; `real`: where Commit copies to. Both
    // outlive the page.
    CSettingsPage(CPropertyMap* working, CPropertyMap* real, std::string path, QString title);
    ~CSettingsPage() override;

    // Builds the page's controls from its .ui file, as a child of `parent`.
    virtual void CreatePage(QWidget* parent) = 0;
    // After CreatePage, before the page is ready: the up-down ranges, and the watch on the
    // user's edits of the bound controls.
    virtual void OnInitPage();
    // A bound control changed and the page was marked modified.
    virtual void OnChanged() {}
    // Copies every bound setting from the working copy into the real store; false refuses and
    // keeps the dialog open.
    virtual bool Commit();
    // Shows the working copy again.
    virtual bool Reload();
    // Loads the controls from the working copy, or with `save` reads and checks them into it;
    // a failed check shows its message, gives the control the focus and answers false.
    virtual bool ExchangeData(bool save);

    // Ignored until the page is ready; a set flag tells the owner.
    void SetModified(bool modified);
    bool IsModified() const { return m_modified; }

    CSettingsBinding& AddBinding(int32_t controlId, uint16_t settingId, int32_t kind,
                                 int32_t maxLength = 0, int32_t upDownId = 0);
    const CSettingsBindings& Bindings() const { return m_bindings; }

    const std::string& GetPath() const { return m_path; }
    const QString& GetTitle() const { return m_title; }
    int32_t GetOrder() const { return m_order; }
    void SetOrder(int32_t order) { m_order = order; }
    int32_t GetTemplateId() const { return m_templateId; }
    QTreeWidgetItem* GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(QTreeWidgetItem* item) { m_treeItem = item; }
    void SetOwner(COptionsDlg* owner) { m_owner = owner; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

protected:
    // Makes the page a child of `parent` after its .ui file filled it.
    void AttachPage(QWidget* parent, int32_t templateId);
    // The message, with the exclamation icon, and the focus on the control.
    void ShowFault(const SBindingFault& fault);
    CPropertyMap* Working() const { return m_working; }
    CPropertyMap* Real() const { return m_real; }

private:
    CPropertyMap* m_working;
    CPropertyMap* m_real;
    std::string m_path;
    QString m_title;
    int32_t m_order = -1;
    int32_t m_templateId = 0;
    bool m_modified = false;
    bool m_ready = false;
    QTreeWidgetItem* m_treeItem = nullptr;
    COptionsDlg* m_owner = nullptr;
    CSettingsBindings m_bindings;
};

} // namespace tollaven
