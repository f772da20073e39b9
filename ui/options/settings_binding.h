#pragma once
// The table that ties an Options page's controls to setting ids: loading the working copy of
// the settings into the controls, reading them back with their checks, copying the bound
// settings into the real store, and telling the page when the user (never the loading) changed
// a bound control.
//
// Kinds: a check box holds 0 or 1 (2 for a third state); a combo box holds its item index; a
// line edit, an editable combo box or a multi-line edit holds text, at most `maxLength`
// characters when it is above 0; a line edit holds an integer, within minimum..maximum when
// minimum < maximum; a radio group (a widget whose radio buttons, in order, are the choices)
// holds the index of the checked button.
//
// A combo box or radio group whose stored index is outside its choices shows nothing chosen, and
// as long as the user chooses nothing it stores nothing: a hand-edited index is never replaced by
// -1, which the settings' readers would index tables with.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tollaven {

class CPropertyMap;

enum EBindingKind : int32_t {
    kBindCheckBox = 0,
    kBindComboIndex = 1,
    kBindText = 2,
    kBindInteger = 3,
    kBindRadioGroup = 4,
};

struct CSettingsBinding {
    int32_t controlId = 0;
    int32_t settingId = 0;
    int32_t kind = kBindCheckBox;
    int32_t maxLength = 0; // text: the most characters; 0 or -1 for no limit
    int32_t minimum = 0;   // integer: the range, checked only when minimum < maximum
    int32_t maximum = 0;
    int32_t upDownId = 0; // the up-down control that steps the field, 0 for none
};

// Why reading the controls stopped: the control to give the focus and the message to show.
struct SBindingFault {
    int32_t controlId = 0;
    QString message;
};

class CSettingsBindings {
public:
    // Appends a row with range 0..0 and returns it, so that the caller can set the range.
    CSettingsBinding& Add(int32_t controlId, uint16_t settingId, int32_t kind,
                          int32_t maxLength = 0, int32_t upDownId = 0);
    const std::vector<CSettingsBinding>& Rows() const { return m_rows; }

    // Shows the working values in the controls under `root`. Rows whose control is missing or
    // of another kind are passed over.
    void Load(QWidget* root, const CPropertyMap& working) const;
    // Reads the controls into the working copy row by row; the first check that fails stops
    // the reading (rows before it stay stored) and is returned.
    std::optional<SBindingFault> Save(QWidget* root, CPropertyMap& working) const;
    // Copies every bound setting from the working copy into the real store: text rows as text,
    // the others as integers.
    void Commit(const CPropertyMap& working, CPropertyMap& real) const;
    // Calls `onEdit` with the row's control id whenever the user changes a bound control:
    // clicks, choices and typing, not what Load puts into the controls.
    void WatchUserEdits(QWidget* root, const std::function<void(int32_t controlId)>& onEdit);

private:
    std::vector<CSettingsBinding> m_rows;
    // Multi-line edits tell of every change; the ones Load makes are not the user's.
    mutable bool m_loading = false;
};

// The framework's texts of the checks, used exactly.
QString IntegerExpectedMessage();
QString IntegerRangeMessage(int32_t minimum, int32_t maximum);
QString TextTooLongMessage(int32_t maxLength);

} // namespace tollaven
