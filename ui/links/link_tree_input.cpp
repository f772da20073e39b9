// The link tree's keys, clicks and drags.
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "links/tree/link_item.h"
#include "platform/window/drop_files.h"
#include "ui/links/link_tree_ctrl.h"

namespace tollaven {
namespace {

// Ctrl+C, Ctrl+Insert and Ctrl with the keypad's 3, without Alt or Shift.
bool IsCopyKey(const QKeyEvent& event) {
    // The keypad flag is masked out here, or Ctrl with the keypad's 3 would not compare equal to
    // Ctrl alone.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier) {
        return false;
    }
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    return event.key() == Qt::Key_C || event.key() == Qt::Key_Insert ||
           (keypad && event.key() == Qt::Key_3);
}

} // namespace

void CLinkTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (IsCopyKey(*event)) {
        CopyAddress();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier) {
        // Reached only without Ctrl, Alt and Shift, so this is the plain A key; without a partner
        // it goes on to the base class.
        if (event->key() == Qt::Key_A && m_partner != nullptr) {
            m_partner->SelectAllAndFocus();
            event->accept();
            return;
        }
        // Qt reports the main key as Return and the keypad's as Enter. When ActivateSelected
        // answers false the key goes on to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            ActivateSelected(true)) {
            event->accept();
            return;
        }
    }
    CVirtualTreeCtrl::keyPressEvent(event);
}

void CLinkTreeCtrl::mousePressEvent(QMouseEvent* event) {
    // The selection this press makes is handed to the list sooner than one made by keys.
    m_mousePressed = true;
    const QModelIndex before = currentIndex();
    CVirtualTreeCtrl::mousePressEvent(event);
    // A press that leaves the current row where it was clears the flag, so a later move by keys is
    // not taken for a mouse selection.
    if (currentIndex() == before) {
        m_mousePressed = false;
    }
}

void CLinkTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Over empty space indexAt gives an invalid index, which equals an invalid current index,
    // hence the separate isValid test.
    if (event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()) == currentIndex() && currentIndex().isValid() &&
        ActivateSelected(false)) {
        event->accept();
        return;
    }
    CVirtualTreeCtrl::mouseDoubleClickEvent(event);
}

void CLinkTreeCtrl::startDrag(Qt::DropActions) {
    const CLinkItem* item = GetSelectedLinkItem();
    if (item == nullptr || item->GetProtocol() != kLinkProtocolLocal) {
        return;
    }
    std::unique_ptr<QMimeData> data = CreateDropFilesBlock({item->GetAddress()});
    if (data == nullptr) {
        return;
    }
    auto* drag = new QDrag(this);
    // setMimeData takes ownership of the data, so the unique_ptr must let go of it.
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

} // namespace tollaven
