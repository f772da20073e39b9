#pragma once
// Lists handed to a combo box: each piece becomes a new item, as the address bar's history
// is filled from the history list.

#include <string>
#include <string_view>

#include "core/base/string_sink.h"

class QComboBox;

namespace tollaven {

class CComboBoxStringSink : public IStringSink {
public:
    // The combo box is not owned and must outlive the sink.
    explicit CComboBoxStringSink(QComboBox& combo) : m_combo(combo) {}

    // Removes every item.
    void Clear() override;
    // Appends the UTF-8 text as an item; never asks to stop.
    bool Add(std::string_view text) override;
    // Gives nothing back: the items belong to the box.
    bool GetNext(std::string& text) override;
    int GetCount() override;

private:
    QComboBox& m_combo;
};

} // namespace tollaven
