/*
 * Moves values between controls and settings by walking a table of rows, each naming a control, a
 * setting and a kind. Load goes from the working copy to the controls, Save goes back through the
 * checks in SaveRow, and Commit copies from the working copy to the real store without looking at
 * controls. Save therefore has to succeed before Commit, or the real store receives values older
 * than those on screen. WatchUserEdits reports the user's changes and shares m_loading with Load
 * to ignore the ones Load makes.
 */
#include "ui/options/settings_binding.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <charconv>
#include <set>
#include <string>

#include "core/settings/property_map.h"
#include "platform/window/control_id.h"

namespace tollaven {
namespace {

// Only direct children count, so radio buttons in a nested group do not shift the indices. Loading
// and saving both use this order, which makes the stored index mean the same button in each.
QList<QRadioButton*> RadioButtonsOf(QWidget* group) {
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

QString TextOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control))
        return multiLine->toPlainText();
    return {};
}

// A combo box that is not editable is left as it is, as are controls of other types.
void ShowText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control);
             combo != nullptr && combo->isEditable())
        combo->setEditText(text);
    else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control))
        multiLine->setPlainText(text);
}

void LoadCheckBox(QWidget* control, int32_t value) {
    auto* box = qobject_cast<QAbstractButton*>(control);
    if (box == nullptr)
        return;
    auto* checkBox = qobject_cast<QCheckBox*>(control);
    // The value 2 needs a box with a third state; on a plain one it falls to the else branch and
    // shows unchecked, because only 1 checks it.
    if (value == 2 && checkBox != nullptr && checkBox->isTristate())
        checkBox->setCheckState(Qt::PartiallyChecked);
    else
        box->setChecked(value == 1);
}

int32_t CheckValueOf(QWidget* control) {
    // Asked before the general button case, because a partially checked box also counts as checked
    // there and would be stored as 1 instead of 2.
    if (auto* checkBox = qobject_cast<QCheckBox*>(control)) {
        const Qt::CheckState state = checkBox->checkState();
        return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    return button != nullptr && button->isChecked() ? 1 : 0;
}

void LoadRadioGroup(QWidget* group, int32_t value) {
    const QList<QRadioButton*> buttons = RadioButtonsOf(group);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Exclusive buttons cannot all be cleared, which an out-of-range value asks for.
        const bool exclusive = buttons[i]->autoExclusive();
        // With three buttons and a stored 5, no index matches and each button is cleared, which
        // works only while exclusivity is off. It is then restored, so the user's clicks exclude
        // each other again.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == value);
        buttons[i]->setAutoExclusive(exclusive);
    }
}

// The index of the checked button; -1 when none is.
int32_t CheckedRadioIndex(QWidget* group) {
    const QList<QRadioButton*> buttons = RadioButtonsOf(group);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked())
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Takes the text only if it is a whole number that fits 32 bits: " 42 " gives 42, while "", "12a",
// "+5" and "3000000000" give nothing. The comparison of stop with end is what refuses "12a", where
// parsing halts after the 2.
std::optional<int32_t> ParseInteger(const QString& text) {
    const std::string digits = text.trimmed().toStdString();
    int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Stores one row's value, or returns the fault and leaves that setting unchanged.
std::optional<SBindingFault> SaveRow(const CSettingsBinding& row, QWidget* control,
                                     CPropertyMap& working) {
    const auto id = static_cast<uint16_t>(row.settingId);
    switch (row.kind) {
    case kBindCheckBox:
        working.SetInt(id, CheckValueOf(control));
        break;
    case kBindComboIndex:
        if (auto* combo = qobject_cast<QComboBox*>(control);
            combo != nullptr && combo->currentIndex() >= 0)
            working.SetInt(id, combo->currentIndex());
        break;
    case kBindText: {
        const QString text = TextOf(control);
        // Counts code points, so a character that takes two UTF-16 units, such as an emoji, counts
        // once against the limit.
        if (row.maxLength > 0 && text.toUcs4().size() > row.maxLength)
            return SBindingFault{row.controlId, TextTooLongMessage(row.maxLength)};
        working.SetText(id, text.toStdString());
        break;
    }
    case kBindInteger: {
        const std::optional<int32_t> value = ParseInteger(TextOf(control));
        if (!value)
            return SBindingFault{row.controlId, IntegerExpectedMessage()};
        // Both ends are allowed: with 1..65535, 0 is refused and 65535 is stored. The default
        // range 0..0 fails the first comparison and so sets no limit.
        if (row.minimum < row.maximum && (*value < row.minimum || *value > row.maximum))
            return SBindingFault{row.controlId, IntegerRangeMessage(row.minimum, row.maximum)};
        working.SetInt(id, *value);
        break;
    }
    case kBindRadioGroup:
        if (const int32_t index = CheckedRadioIndex(control); index >= 0)
            working.SetInt(id, index);
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

QString IntegerExpectedMessage() {
    return QStringLiteral("Please enter an integer.");
}

QString IntegerRangeMessage(int32_t minimum, int32_t maximum) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum);
}

QString TextTooLongMessage(int32_t maxLength) {
    return QStringLiteral("Please enter no more than %1 characters.").arg(maxLength);
}

// The returned reference is good only until the next Add, which may move the rows to new memory.
CSettingsBinding& CSettingsBindings::Add(int32_t controlId, uint16_t settingId, int32_t kind,
                                         int32_t maxLength, int32_t upDownId) {
    CSettingsBinding row;
    row.controlId = controlId;
    row.settingId = settingId;
    row.kind = kind;
    row.maxLength = maxLength;
    row.upDownId = upDownId;
    m_rows.push_back(row);
    return m_rows.back();
}

void CSettingsBindings::Load(QWidget* root, const CPropertyMap& working) const {
    m_loading = true;
    for (const CSettingsBinding& row : m_rows) {
        QWidget* control = FindControl(root, row.controlId);
        if (control == nullptr)
            continue;
        const auto id = static_cast<uint16_t>(row.settingId);
        switch (row.kind) {
        case kBindCheckBox:
            LoadCheckBox(control, working.GetIntValue(id));
            break;
        case kBindComboIndex:
            if (auto* combo = qobject_cast<QComboBox*>(control)) {
                const int32_t index = working.GetIntValue(id);
                // An index outside the list selects nothing. SaveRow then skips the row, so the
                // stored number survives unless the user chooses an item.
                combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
            }
            break;
        case kBindText:
            ShowText(control, QString::fromStdString(working.GetTextValue(id)));
            break;
        case kBindInteger:
            ShowText(control, QString::number(working.GetIntValue(id)));
            break;
        case kBindRadioGroup:
            LoadRadioGroup(control, working.GetIntValue(id));
            break;
        default:
            break;
        }
    }
    m_loading = false;
}

std::optional<SBindingFault> CSettingsBindings::Save(QWidget* root, CPropertyMap& working) const {
    for (const CSettingsBinding& row : m_rows) {
        QWidget* control = FindControl(root, row.controlId);
        // The working value of a row without a control stays as it was, and Commit still copies
        // it.
        if (control == nullptr)
            continue;
        if (std::optional<SBindingFault> fault = SaveRow(row, control, working))
            return fault;
    }
    return std::nullopt;
}

void CSettingsBindings::Commit(const CPropertyMap& working, CPropertyMap& real) const {
    for (const CSettingsBinding& row : m_rows) {
        const auto id = static_cast<uint16_t>(row.settingId);
        if (row.kind == kBindText)
            real.SetText(id, working.GetTextValue(id));
        else
            real.SetInt(id, working.GetIntValue(id));
    }
}

// Call once per set of controls, since a second call would connect them again and report each edit
// twice. The multi-line handler reads m_loading through `this`, so the table must stay in place
// for as long as those controls live.
void CSettingsBindings::WatchUserEdits(QWidget* root,
                                       const std::function<void(int32_t controlId)>& onEdit) {
    std::set<QWidget*> watched;
    for (const CSettingsBinding& row : m_rows) {
        QWidget* control = FindControl(root, row.controlId);
        // A control bound by several rows is connected once and reports the id of the first such
        // row.
        if (control == nullptr || !watched.insert(control).second)
            continue;
        const int32_t controlId = row.controlId;
        auto edited = [onEdit, controlId] { onEdit(controlId); };
        if (row.kind == kBindRadioGroup) {
            // Covers the buttons the group has at this moment; one added later is not watched.
            for (QRadioButton* button : RadioButtonsOf(control))
                QObject::connect(button, &QAbstractButton::clicked, control, edited);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QObject::connect(button, &QAbstractButton::clicked, control, edited);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // The signals activated, clicked and textEdited come from the user's actions and not
            // from setting a value in code, so these branches need no m_loading test.
            QObject::connect(combo, &QComboBox::activated, control, edited);
            if (combo->lineEdit() != nullptr)
                QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, control, edited);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            QObject::connect(edit, &QLineEdit::textEdited, control, edited);
        } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) {
            // Plain text edits have no signal for typing alone: setPlainText in Load raises this
            // one too, hence the test.
            QObject::connect(multiLine, &QPlainTextEdit::textChanged, control, [this, edited] {
                if (!m_loading)
                    edited();
            });
        }
    }
}

} // namespace tollaven
