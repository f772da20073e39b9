/*
 * Passes a list straight into a combo box and keeps no copy itself: pieces can be added and
 * counted, but not read back.
 */
#include "ui/main/combo_box_sink.h"

#include <QComboBox>

namespace tollaven {

void CComboBoxStringSink::Clear() {
    m_combo.clear();
}

bool CComboBoxStringSink::Add(std::string_view text) {
    m_combo.addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool CComboBoxStringSink::GetNext(std::string& text) {
    text.clear();
    return false;
}

int CComboBoxStringSink::GetCount() {
    return m_combo.count();
}

} // namespace tollaven
