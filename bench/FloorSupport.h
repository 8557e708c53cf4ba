// What the floor programs share: the operator's steps, as the same keys and clicks the rule's
// scripted operator sends (Qt events sent straight to the widgets, so that the floors load neither
// QtTest nor the platform library), the rule's Chinese font, the buttons' picture, their options and
// their main.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace bench {

// The value after `name` in the arguments, or "" without one.
QString option(const QStringList& args, const QString& name);
// Makes the application's font the Chinese family the rule's windows use, when one is installed.
void useChineseFont();
// Shows an information message with an OK button, modal over the owner, and answers it once it is
// up and drawn, as the operator does.
void showMessage(QWidget* owner, const QString& caption, const QString& text);
// The picture of the dialog's graphical buttons.
QPixmap buttonPicture();
// Runs a floor: the offscreen platform unless one is set, the application, run(app)'s status; the
// database connection named "site" is removed at the end.
int floorMain(int argc, char** argv, int (*run)(QApplication&));

void key(QWidget* widget, int code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void click(QWidget* widget);  // the left button pressed and released at the widget's centre
// Opens the drop-down list, points at the entry, Return.
void pick(QComboBox& combo, int entry);
// Select all, Delete, one key per character.
void type(QWidget* control, const QString& text);

}  // namespace bench
