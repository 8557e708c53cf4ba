// SyntheticInput: keyboard and mouse input delivered to a widget as if the window system had sent
// it (the events are marked spontaneous, so that focus moves on a click and shortcuts are offered
// first on a key press, as with a person at the keyboard). Used by the scripted operator.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace toolkit::input {

// Presses and releases key on widget, with the text the key types (empty for keys that type none)
// and the modifier keys pressed around it. Stops after the press when widget is gone.
void keyClick(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {});

// Mouse button events at pos in widget's coordinates: a click is a press then a release.
void mouseClick(QWidget* widget, Qt::MouseButton button, QPoint pos);
void mouseDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint pos);
void mouseRelease(QWidget* widget, Qt::MouseButton button, QPoint pos);

}  // namespace toolkit::input
