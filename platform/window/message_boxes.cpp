/*
 * Turns a numeric box type into a QMessageBox and the button pressed back into a numeric answer,
 * both by small tables. The box runs through RunModalDialog, so it sits on the modal stack while
 * open and an installed runner can answer it. MessageBoxes and SetMessageBoxes share one installed
 * pointer, which decides whether callers reach this class or a replacement.
 */
#include "platform/window/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/window/installed_service.h"
#include "platform/window/modal_stack.h"

namespace tollaven {
namespace {

struct SButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};
constexpr SButtonAnswer kButtonAnswers[] = {{QMessageBox::Ok, kAnswerOk},
                                            {QMessageBox::Cancel, kAnswerCancel},
                                            {QMessageBox::Yes, kAnswerYes},
                                            {QMessageBox::No, kAnswerNo}};

struct SBoxButtons {
    uint32_t type;
    QMessageBox::StandardButtons buttons;
    int closed; // the answer when the box is closed without a choice
};
// OK alone has no row: Show starts from it, and button bits not listed here fall back to it as
// well.
const SBoxButtons kBoxButtons[] = {
    {kMessageBoxOkCancel, QMessageBox::Ok | QMessageBox::Cancel, kAnswerCancel},
    {kMessageBoxYesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     kAnswerCancel},
    {kMessageBoxYesNo, QMessageBox::Yes | QMessageBox::No, kAnswerNo},
};

struct SBoxIcon {
    uint32_t type;
    QMessageBox::Icon icon;
};
constexpr SBoxIcon kBoxIcons[] = {{kMessageBoxIconError, QMessageBox::Critical},
                                  {kMessageBoxIconQuestion, QMessageBox::Question},
                                  {kMessageBoxIconWarning, QMessageBox::Warning},
                                  {kMessageBoxIconInformation, QMessageBox::Information}};

} // namespace

int CQtMessageBoxes::Show(QWidget* owner, const std::string& text, const std::string& caption,
                          uint32_t type) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // Texts carry paths and addresses from outside, never markup.
    box.setTextFormat(Qt::PlainText);
    // A box with OK alone answers OK however it is closed.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    int closed = kAnswerOk;
    for (const SBoxButtons& entry : kBoxButtons) {
        // Type 0x24 splits into 0x4, Yes and No, and 0x20, the question icon.
        if (entry.type == (type & 0xF)) {
            buttons = entry.buttons;
            closed = entry.closed;
        }
    }
    box.setStandardButtons(buttons);
    for (const SBoxIcon& entry : kBoxIcons) {
        // Icon bits without a row leave the box with no icon.
        if (entry.type == (type & 0xF0)) {
            box.setIcon(entry.icon);
        }
    }
    RunModalDialog(box);
    // clickedButton is null when no button was chosen, for instance when a runner returns without
    // showing the box. That gives NoButton, which matches no row below, so the closed answer is
    // returned.
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const SButtonAnswer& entry : kButtonAnswers) {
        if (entry.button == clicked) {
            return entry.answer;
        }
    }
    return closed;
}

IMessageBoxes& MessageBoxes() {
    return CInstalledService<IMessageBoxes, CQtMessageBoxes>::Get();
}

IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes) {
    // Must name the same template arguments as MessageBoxes, since each pair has its own installed
    // pointer.
    return CInstalledService<IMessageBoxes, CQtMessageBoxes>::Install(boxes);
}

} // namespace tollaven
