/*
 * Stores a control's name and tag on the widget itself, as its object name and a property, so no
 * separate table is needed.
 */
#include "toolkit/Control.h"

#include <QVariant>
#include <QWidget>

namespace toolkit {

namespace {
constexpr const char* TagProperty = "tag";
}

std::string nameOf(const QWidget& control) {
  return control.objectName().toStdString();
}

// A control that was never tagged reads as "", since a missing property gives an invalid QVariant.
std::string tagOf(const QWidget& control) {
  return control.property(TagProperty).toString().toStdString();
}

void setTag(QWidget& control, const std::string& tag) {
  control.setProperty(TagProperty, QString::fromStdString(tag));
}

// Replaces both values: an empty tag overwrites an earlier one.
void identify(QWidget& control, const std::string& name, const std::string& tag) {
  control.setObjectName(QString::fromStdString(name));
  setTag(control, tag);
}

}  // namespace toolkit
