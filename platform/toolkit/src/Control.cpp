#include "toolkit/Control.h"

#include <QLatin1StringView>
#include <QVariant>
#include <QWidget>

namespace toolkit {

namespace {
constexpr const char* TagProperty = "tag";
constexpr QLatin1StringView Placeholder("[*]");
constexpr QLatin1StringView DoubledPlaceholder("[*][*]");
}  // namespace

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

// Qt shows "[*][*]" as "[*]" and takes a single "[*]" for the modified mark's place.
void setWindowCaption(QWidget& window, const std::string& caption) {
  window.setWindowTitle(QString::fromStdString(caption).replace(Placeholder, DoubledPlaceholder));
}

std::string windowCaption(const QWidget& window) {
  return window.windowTitle().replace(DoubledPlaceholder, Placeholder).toStdString();
}

}  // namespace toolkit
