/*
 * Turns arrow clicks and the Up and Down keys into steps of the number in a line edit.
 * AttachUpDown builds the buttons and one stepper, and both inputs end in its Step, which clamps
 * the result and reports it as a user's edit.
 */
#include "ui/options/up_down_buddy.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tollaven {
namespace {

class CUpDownStepper : public QObject {
public:
    CUpDownStepper(QLineEdit* buddy, int32_t minimum, int32_t maximum)
        : QObject(buddy), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum) {
        buddy->installEventFilter(this);
    }

    void Step(int delta) {
        bool parsed = false;
        const qint64 value = m_buddy->text().trimmed().toLongLong(&parsed);
        // Text that is no number, such as an empty field, steps to the minimum in either
        // direction. With a range of 1 to 100, a typed 500 becomes 100 whether stepped up or down.
        const qint64 next = parsed ? value + delta : m_minimum;
        const QString text = QString::number(std::clamp<qint64>(next, m_minimum, m_maximum));
        if (text == m_buddy->text())
            return;
        m_buddy->setText(text);
        m_buddy->selectAll();
        // setText does not emit textEdited, so it is emitted here for those who watch for the
        // user's edits.
        emit m_buddy->textEdited(text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(key == Qt::Key_Up ? 1 : -1);
                // True consumes the key, so the line edit does not handle it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_buddy;
    int32_t m_minimum;
    int32_t m_maximum;
};

QToolButton* MakeArrow(QWidget* holder, Qt::ArrowType arrow) {
    auto* button = new QToolButton(holder);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // A click on an arrow leaves the focus, and with it the selected number, in the field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    return button;
}

} // namespace

void AttachUpDown(QWidget* holder, QLineEdit* buddy, int32_t minimum, int32_t maximum) {
    buddy->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), buddy));
    auto* stepper = new CUpDownStepper(buddy, minimum, maximum);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* up = MakeArrow(holder, Qt::UpArrow);
    QToolButton* down = MakeArrow(holder, Qt::DownArrow);
    layout->addWidget(up);
    layout->addWidget(down);
    // The stepper is the connection's context: once it is deleted with its field, a click no
    // longer calls it.
    QObject::connect(up, &QToolButton::clicked, stepper, [stepper] { stepper->Step(1); });
    QObject::connect(down, &QToolButton::clicked, stepper, [stepper] { stepper->Step(-1); });
}

} // namespace tollaven
