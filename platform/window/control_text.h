#pragma once
// The text a control shows and takes, for code that reads and writes controls without caring
// which kind they are: line edits, editable combo boxes, buttons and labels.

#include <QString>

class QWidget;

namespace tollaven {

// Empty for a control that shows no text of these kinds.
QString GetControlText(const QWidget* control);
// False for a control that takes no text of these kinds.
bool SetControlText(QWidget* control, const QString& text);

} // namespace tollaven
