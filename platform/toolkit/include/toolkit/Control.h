// What every control shares: its name (the widget's objectName) and its tag (a "tag" property),
// and Control<T>, the reference by which code holds a control of a form.
#pragma once

#include <QPointer>
#include <string>

#include "com/Failure.h"

class QWidget;

namespace toolkit {

std::string nameOf(const QWidget& control);
std::string tagOf(const QWidget& control);
void setTag(QWidget& control, const std::string& tag);
// Names the control and gives it its tag in one step, as a form builds it.
void identify(QWidget& control, const std::string& name, const std::string& tag = {});

// A window's caption, shown as it is written: a "[*]" in it is not taken for the place of the
// window's "modified" mark. windowCaption reads back what setWindowCaption set.
void setWindowCaption(QWidget& window, const std::string& caption);
std::string windowCaption(const QWidget& window);

// A form's reference to one of its controls. It becomes nothing when the window is unloaded;
// using it then raises failure 91 instead of touching a destroyed widget.
template <class T>
class Control {
 public:
  Control() = default;
  Control(T* widget) : m_widget(widget) {}
  Control& operator=(T* widget) {
    m_widget = widget;
    return *this;
  }
  T* operator->() const { return &checked(); }
  T& operator*() const { return checked(); }
  T* get() const noexcept { return m_widget.data(); }
  explicit operator bool() const noexcept { return !m_widget.isNull(); }
  bool isNothing() const noexcept { return m_widget.isNull(); }

 private:
  T& checked() const {
    T* widget = m_widget.data();
    if (!widget) com::raise(com::failures::ObjectNotSet);
    return *widget;
  }
  QPointer<T> m_widget;
};

// The typed view of a control found by name: nothing stays nothing, a control of another kind
// raises 13 "Type mismatch".
template <class T>
T* as(QWidget* control) {
  if (!control) return nullptr;
  T* typed = qobject_cast<T*>(control);
  if (!typed) com::raise(com::failures::TypeMismatch);
  return typed;
}

}  // namespace toolkit
