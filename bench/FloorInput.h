// The operator's steps for the floor programs, as the same keys and clicks the rule's scripted
// operator sends: Qt events sent straight to the widgets, so that the floors load neither QtTest
// nor the platform library.
#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

namespace bench {

void key(QWidget* widget, int code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void click(QWidget* widget);  // the left button pressed and released at the widget's centre
// Opens the drop-down list, points at the entry, Return.
void pick(QComboBox& combo, int entry);
// Select all, Delete, one key per character.
void type(QWidget* control, const QString& text);

}  // namespace bench
