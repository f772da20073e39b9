/*
 * Fills a combo box from a list of strings and reads it back item by item, with the QPointer
 * turning each call into a harmless no-op, false or 0 once the box is destroyed.
 */
#include "ui/dialogs/combo_string_sink.h"

#include <QComboBox>

#include "ui/dialogs/dialog_text.h"

namespace tollaven {

void CComboStringSink::Clear() {
    m_readIndex = 0;
    if (m_combo.isNull())
        return;
    // Clearing the box also empties its edit field, so the text is read first.
    const QString typed = m_combo->currentText();
    m_combo->clear();
    if (m_combo->isEditable())
        m_combo->setEditText(typed);
}

bool CComboStringSink::Add(std::string_view text) {
    if (m_combo.isNull())
        return false;
    // Adding the first item of an editable box would put it into the edit field.
    const QString typed = m_combo->currentText();
    const bool first = m_combo->count() == 0;
    m_combo->addItem(ToDisplayText(text));
    if (first && m_combo->isEditable()) {
        // Deselecting the new item empties the edit field too, so the typed text goes back in
        // afterwards.
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(typed);
    }
    return true;
}

bool CComboStringSink::GetNext(std::string& text) {
    text.clear();
    if (m_combo.isNull() || m_readIndex >= m_combo->count())
        return false;
    text = m_combo->itemText(m_readIndex++).toStdString();
    return true;
}

int CComboStringSink::GetCount() {
    return m_combo.isNull() ? 0 : m_combo->count();
}

} // namespace tollaven
