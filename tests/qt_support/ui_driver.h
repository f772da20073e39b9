#pragma once
// Driving windows in tests as a person would: keys and clicks on controls found by id, and
// single pixels of what a widget draws (never whole images, which differ between Qt versions).

#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace tollaven {

// The look every window test shares: Fusion style and palette, "DejaVu Sans" 9 pt, no icon
// theme. Needs the QApplication.
void ApplyTestLook();
// The Fusion palette made dark, as on a dark desktop: light text on dark bases and buttons.
QPalette DarkTestPalette();
// For a child program's demo: the test look, with the dark palette when the child's first
// argument ("--child NAME --dark") asks for it.
void ApplyDemoLook(int argc, char** argv);

// False when root has no such control.
bool ClickControl(QWidget* root, int id);
bool KeyClickControl(QWidget* root, int id, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Sets the text of a line edit, an editable combo box, a button or a label by id.
bool SetControlText(QWidget* root, int id, const QString& text);

// The colour the widget draws at the point, from a fresh grab.
QColor PixelOf(QWidget* widget, QPoint point);
// Lets queued events (posted messages, timers due now) run.
void ProcessEvents();

} // namespace tollaven
