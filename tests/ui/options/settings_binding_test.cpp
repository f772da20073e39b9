// The binding table of the Options pages, each kind over a plain control that is never shown:
// loading, the user's edits, the checks and their messages, and the copy into the real store.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

#include "core/settings/property_map.h"
#include "platform/window/control_id.h"
#include "ui/options/settings_binding.h"

namespace tollaven {
namespace {

// Runs the binding table against real Qt controls and plain property maps, without a page or a
// dialog. A row ties a control to a setting; Load fills the control from the working map, Save
// checks the control and writes it back, and Commit copies the bound settings to another map.
// Edits are watched from before the load, so a change made by loading would be counted and fail
// the test. Most kinds go through one table of cases, while multi-line text and the stop at a
// failed check have tests of their own.
constexpr int kControl = 100;
constexpr uint16_t kSetting = 7;

// One control of the kind under a root widget, as a page holds it.
std::unique_ptr<QWidget> MakeControl(int kind, QWidget** control) {
    auto root = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(root.get());
    switch (kind) {
    case kBindCheckBox:
        *control = new QCheckBox(QStringLiteral("Check"));
        break;
    case kBindComboIndex: {
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
        *control = combo;
        break;
    }
    case kBindRadioGroup: {
        *control = new QWidget;
        // The buttons become direct children of the group in this order, which is what makes their
        // position the stored index.
        auto* radios = new QVBoxLayout(*control);
        for (const char* text : {"a", "b", "c"})
            radios->addWidget(new QRadioButton(QString::fromLatin1(text)));
        break;
    }
    default:
        *control = new QLineEdit;
        break;
    }
    layout->addWidget(*control);
    // The bindings find the control by this id. For a radio group the id belongs to the group
    // widget and not to its buttons.
    SetControlId(*control, kControl);
    return root;
}

// Finds the button by its position among the direct children; at() requires an index that exists.
QRadioButton* Radio(QWidget* group, int index) {
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(index);
}

struct SCase {
    const char* name;
    int kind;
    // A minimum and maximum that are both 0 mean no range, as a maxLength of 0 means no limit.
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t maxLength = 0;
    const char* stored;                     // the working value before loading (as text)
    const char* expectedShown;              // what `shown` gives after loading
    std::function<QString(QWidget*)> shown; // what the control shows after loading
    std::function<void(QWidget*)> edit;     // what the user does; null for nothing
    std::optional<QString> fault;           // the message of a refused save
    // Compared as text for every kind. An integer 0 reads back as "", which is why the unchecked
    // boxes expect an empty string. It is null where the save is refused.
    const char* saved;                      // the working value after a save that succeeded
};

QString CheckShown(QWidget* control) {
    return qobject_cast<QCheckBox*>(control)->isChecked() ? QStringLiteral("on")
                                                          : QStringLiteral("off");
}
// An index of -1 means that nothing is chosen.
QString ComboShown(QWidget* control) {
    return QString::number(qobject_cast<QComboBox*>(control)->currentIndex());
}
QString TextShown(QWidget* control) {
    return qobject_cast<QLineEdit*>(control)->text();
}
QString RadioShown(QWidget* control) {
    for (int i = 0; i < 3; ++i) {
        if (Radio(control, i)->isChecked())
            return QString::number(i);
    }
    return QStringLiteral("-1");
}
// Real key strokes instead of setText, because a line edit emits textEdited only for the user's
// typing. Selecting everything first makes the first key replace the loaded text.
void TypeOver(QWidget* control, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

TEST(SettingsBindings, EachKindLoadsEditsChecksAndSaves) {
    // Values a control cannot show are treated by kind: a combo box or radio group shows nothing
    // and keeps them, so 9 is still 9 after a save, while a check box shows 7 as unchecked and
    // saves 0. Limits are inclusive: "hello" fits a length of 5 and "hello!" does not; 200 fits
    // the range 1 to 200 and 201 does not.
    const SCase cases[] = {
        {"a check box shows 1 as checked", kBindCheckBox, 0, 0, 0, "1", "on", CheckShown, nullptr,
         std::nullopt, "1"},
        {"a check box value outside 0..2 shows unchecked", kBindCheckBox, 0, 0, 0, "7", "off",
         CheckShown, nullptr, std::nullopt, ""},
        {"a click on a check box stores 0", kBindCheckBox, 0, 0, 0, "1", "on", CheckShown,
         [](QWidget* c) { qobject_cast<QCheckBox*>(c)->click(); }, std::nullopt, ""},
        {"a combo box shows its index", kBindComboIndex, 0, 0, 0, "2", "2", ComboShown, nullptr,
         std::nullopt, "2"},
        {"a combo box with an index out of range shows nothing and keeps the value",
         kBindComboIndex, 0, 0, 0, "9", "-1", ComboShown, nullptr, std::nullopt, "9"},
        {"a negative combo index is kept as well", kBindComboIndex, 0, 0, 0, "-1", "-1", ComboShown,
         nullptr, std::nullopt, "-1"},
        {"a choice in the combo box stores its index", kBindComboIndex, 0, 0, 0, "9", "-1",
         ComboShown,
         [](QWidget* c) {
             // Nothing is chosen at first, so the first key goes from -1 to 0 and the second to 1,
             // the value expected in the store.
             QTest::keyClick(c, Qt::Key_Down);
             QTest::keyClick(c, Qt::Key_Down);
         },
         std::nullopt, "1"},
        {"text shows and stores as typed", kBindText, 0, 0, 5, "abc", "abc", TextShown,
         [](QWidget* c) { TypeOver(c, "hello"); }, std::nullopt, "hello"},
        {"text longer than its limit is refused", kBindText, 0, 0, 5, "abc", "abc", TextShown,
         [](QWidget* c) { TypeOver(c, "hello!"); },
         QStringLiteral("Please enter no more than 5 characters."), nullptr},
        {"text without a limit takes any length", kBindText, 0, 0, 0, "", "", TextShown,
         [](QWidget* c) { TypeOver(c, "a long text without any limit"); }, std::nullopt,
         "a long text without any limit"},
        {"an integer shows in decimal", kBindInteger, 1, 200, 0, "10", "10", TextShown, nullptr,
         std::nullopt, "10"},
        {"the lowest and highest of the range are taken", kBindInteger, 1, 200, 0, "10", "10",
         TextShown, [](QWidget* c) { TypeOver(c, "200"); }, std::nullopt, "200"},
        {"an integer above the range is refused with the range", kBindInteger, 1, 200, 0, "10",
         "10", TextShown, [](QWidget* c) { TypeOver(c, "201"); },
         QStringLiteral("Please enter an integer between 1 and 200."), nullptr},
        {"an integer below the range is refused", kBindInteger, 1, 200, 0, "10", "10", TextShown,
         [](QWidget* c) { TypeOver(c, "0"); },
         QStringLiteral("Please enter an integer between 1 and 200."), nullptr},
        {"without a range any integer is taken", kBindInteger, 0, 0, 0, "10", "10", TextShown,
         [](QWidget* c) { TypeOver(c, "-2147483648"); }, std::nullopt, "-2147483648"},
        {"a number that does not fit 32 bits is no integer", kBindInteger, 0, 0, 0, "10", "10",
         TextShown, [](QWidget* c) { TypeOver(c, "2147483648"); },
         QStringLiteral("Please enter an integer."), nullptr},
        {"an empty field is no integer", kBindInteger, 1, 200, 0, "10", "10", TextShown,
         [](QWidget* c) {
             // Typing an empty text would send no key at all, so the field is emptied with Delete.
             qobject_cast<QLineEdit*>(c)->selectAll();
             QTest::keyClick(c, Qt::Key_Delete);
         },
         QStringLiteral("Please enter an integer."), nullptr},
        {"a radio group checks the button of the value", kBindRadioGroup, 0, 0, 0, "1", "1",
         RadioShown, nullptr, std::nullopt, "1"},
        {"a radio value out of range checks none and is kept", kBindRadioGroup, 0, 0, 0, "5", "-1",
         RadioShown, nullptr, std::nullopt, "5"},
        {"a click on a radio button stores its index", kBindRadioGroup, 0, 0, 0, "5", "-1",
         RadioShown, [](QWidget* c) { Radio(c, 2)->click(); }, std::nullopt, "2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = nullptr;
        const std::unique_ptr<QWidget> root = MakeControl(c.kind, &control);
        CSettingsBindings bindings;
        // Add returns the row itself, so the range can be filled in after it has been added.
        CSettingsBinding& row = bindings.Add(kControl, kSetting, c.kind, c.maxLength);
        row.minimum = c.minimum;
        row.maximum = c.maximum;
        int edits = 0;
        // A click on a radio button also has to report the id of the group, since that is the
        // bound control.
        bindings.WatchUserEdits(root.get(), [&](int32_t id) {
            EXPECT_EQ(id, kControl);
            ++edits;
        });
        CPropertyMap working;
        // Every kind gets the text first, then the number replaces it for all but text. An empty
        // text would convert to 0.
        working.SetText(kSetting, c.stored);
        if (c.kind != kBindText)
            working.SetInt(kSetting, QString::fromLatin1(c.stored).toInt());
        bindings.Load(root.get(), working);
        EXPECT_EQ(edits, 0) << "loading is no edit";
        EXPECT_EQ(c.shown(control), QString::fromUtf8(c.expectedShown));
        if (c.edit) {
            c.edit(control);
            // Not an exact number, because typing several characters can report several edits.
            EXPECT_GT(edits, 0) << "the user's edit is told";
        }
        const std::optional<SBindingFault> fault = bindings.Save(root.get(), working);
        ASSERT_EQ(fault.has_value(), c.fault.has_value());
        if (fault) {
            EXPECT_EQ(fault->message, *c.fault);
            EXPECT_EQ(fault->controlId, kControl);
            // A refused save has nothing to commit, and saved is null in these cases, so it must
            // not reach the comparison below.
            continue;
        }
        EXPECT_EQ(working.GetTextValue(kSetting), c.saved);
        // Starts empty, so whatever it holds afterwards came from Commit.
        CPropertyMap real;
        bindings.Commit(working, real);
        EXPECT_EQ(real.GetTextValue(kSetting), c.saved);
    }
}

// A multi-line edit tells of every change; those loading makes are not the user's.
TEST(SettingsBindings, AMultiLineEditCountsOnlyTheUsersTyping) {
    // The edit is a child of this widget and is deleted with it.
    QWidget root;
    auto* edit = new QPlainTextEdit(&root);
    SetControlId(edit, kControl);
    CSettingsBindings bindings;
    bindings.Add(kControl, kSetting, kBindText);
    int edits = 0;
    bindings.WatchUserEdits(&root, [&](int32_t) { ++edits; });
    CPropertyMap working;
    working.SetText(kSetting, "example.com;intranet");
    bindings.Load(&root, working);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("example.com;intranet"));
    // After loading, the cursor stands at the start of the text, so the typed characters come
    // first in the saved value.
    QTest::keyClicks(edit, QStringLiteral(";x"));
    EXPECT_GT(edits, 0);
    // An empty optional means that no check failed.
    ASSERT_FALSE(bindings.Save(&root, working));
    EXPECT_EQ(working.GetTextValue(kSetting), ";xexample.com;intranet");
}

// A failed check stops the reading: the rows before it are in the working copy, the rows after
// it are not.
TEST(SettingsBindings, AFailedCheckKeepsTheRowsBeforeItAndStopsThere) {
    QWidget root;
    auto* first = new QLineEdit(&root);
    auto* bad = new QLineEdit(&root);
    auto* last = new QLineEdit(&root);
    SetControlId(first, 1);
    SetControlId(bad, 2);
    SetControlId(last, 3);
    CSettingsBindings bindings;
    // Rows are saved in the order they are added, which is what places the failing one between the
    // other two.
    bindings.Add(1, 11, kBindText);
    CSettingsBinding& range = bindings.Add(2, 12, kBindInteger);
    range.minimum = 1;
    range.maximum = 5;
    bindings.Add(3, 13, kBindText);
    // The controls are filled directly and nothing is loaded, since Save reads only what they
    // hold.
    first->setText(QStringLiteral("kept"));
    // One above the maximum of 5, so the number is valid and only the range refuses it.
    bad->setText(QStringLiteral("6"));
    last->setText(QStringLiteral("not read"));
    CPropertyMap working;
    const std::optional<SBindingFault> fault = bindings.Save(&root, working);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->controlId, 2);
    EXPECT_EQ(working.GetTextValue(11), "kept");
    // The map started empty, so Has shows whether a row was written at all; the refused value must
    // not get in either.
    EXPECT_FALSE(working.Has(12));
    EXPECT_FALSE(working.Has(13));
}

} // namespace
} // namespace tollaven
