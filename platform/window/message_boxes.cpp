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

} // namespace

int CQtMessageBoxes::Show(QWidget* owner, const std::string& text, const std::string& caption,
                          uint32_t type) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    QMessageBox::StandardButtons buttons;
    int closed = kAnswerOk;
    switch (type & 0xF) {
    case kMessageBoxOkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        closed = kAnswerCancel;
        break;
    case kMessageBoxYesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        closed = kAnswerCancel;
        break;
    case kMessageBoxYesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        closed = kAnswerNo;
        break;
    default:
        buttons = QMessageBox::Ok;
        break;
    }
    box.setStandardButtons(buttons);
    switch (type & 0xF0) {
    case kMessageBoxIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kMessageBoxIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kMessageBoxIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case kMessageBoxIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    RunModalDialog(box);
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
    return CInstalledService<IMessageBoxes, CQtMessageBoxes>::Install(boxes);
}

} // namespace tollaven
