/*
 * Moves setting values between the controls, the working map and the real map. OnInitPage wires
 * the arrows and the edit watch, ExchangeData loads the controls or checks and saves them into the
 * working map, and Commit copies from there to the real map. Until m_ready is set, edits,
 * exchanges and SetModified do nothing, so filling the controls earlier does not count as a user's
 * change.
 */
#include "ui/options/settings_page.h"

#include <QLineEdit>

#include "platform/window/control_id.h"
#include "platform/window/message_boxes.h"
#include "ui/options/options_dlg.h"
#include "ui/options/up_down_buddy.h"

namespace tollaven {

CSettingsPage::CSettingsPage(CPropertyMap* working, CPropertyMap* real, std::string path,
                             QString title)
    : m_working(working), m_real(real), m_path(std::move(path)), m_title(std::move(title)) {}

CSettingsPage::~CSettingsPage() = default;

void CSettingsPage::AttachPage(QWidget* parent, int32_t templateId) {
    m_templateId = templateId;
    setParent(parent);
}

void CSettingsPage::OnInitPage() {
    for (const CSettingsBinding& row : m_bindings.Rows()) {
        if (row.upDownId == 0)
            continue;
        // Each call to AttachUpDown adds a layout and a stepper, so this method is meant to run
        // once per page.
        QWidget* holder = FindControl(this, row.upDownId);
        auto* buddy = FindControl<QLineEdit>(this, row.controlId);
        if (holder != nullptr && buddy != nullptr)
            AttachUpDown(holder, buddy, row.minimum, row.maximum);
    }
    m_bindings.WatchUserEdits(this, [this](int32_t) {
        if (m_working == nullptr || m_real == nullptr || !m_ready)
            return;
        SetModified(true);
        OnChanged();
    });
}

bool CSettingsPage::Commit() {
    // Takes the values from the working map, not from the controls: typed text gets here only
    // after ExchangeData(true) has stored it.
    if (m_working != nullptr && m_real != nullptr)
        m_bindings.Commit(*m_working, *m_real);
    return true;
}

bool CSettingsPage::Reload() {
    ExchangeData(false);
    return true;
}

bool CSettingsPage::ExchangeData(bool save) {
    // True here means that no check failed, not that values were moved.
    if (m_working == nullptr || m_real == nullptr || !m_ready)
        return true;
    if (!save) {
        m_bindings.Load(this, *m_working);
        return true;
    }
    if (const std::optional<SBindingFault> fault = m_bindings.Save(this, *m_working)) {
        ShowFault(*fault);
        return false;
    }
    return true;
}

void CSettingsPage::SetModified(bool modified) {
    if (!m_ready)
        return;
    m_modified = modified;
    if (modified && m_owner != nullptr)
        m_owner->OnPageModified(this);
}

CSettingsBinding& CSettingsPage::AddBinding(int32_t controlId, uint16_t settingId, int32_t kind,
                                            int32_t maxLength, int32_t upDownId) {
    return m_bindings.Add(controlId, settingId, kind, maxLength, upDownId);
}

void CSettingsPage::ShowFault(const SBindingFault& fault) {
    MessageBoxes().Show(window(), fault.message.toStdString(),
                        window()->windowTitle().toStdString(),
                        kMessageBoxOk | kMessageBoxIconWarning);
    if (QWidget* control = FindControl(this, fault.controlId)) {
        control->setFocus(Qt::OtherFocusReason);
        // With the refused text selected, the next key typed replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

} // namespace tollaven
