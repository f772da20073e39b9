#pragma once
// A combo box as the receiver of a list of strings: each piece becomes a new item at the end
// (the address lists are filled from the history this way). Reading back walks the items.

#include <QPointer>
#include <string>
#include <string_view>

#include "core/base/string_sink.h"

class QComboBox;

namespace tollaven {

class CComboStringSink : public IStringSink {
public:
    explicit CComboStringSink(QComboBox* combo) : m_combo(combo) {}

    // Removes every item; an editable box keeps its typed text.
    void Clear() override;
    // Appends an item; false once the box is gone.
    bool Add(std::string_view text) override;
    bool GetNext(std::string& text) override;
    int GetCount() override;

private:
    QPointer<QComboBox> m_combo;
    int m_readIndex = 0;
};

} // namespace tollaven
