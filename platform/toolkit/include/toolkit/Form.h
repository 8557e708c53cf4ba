// Form: a window of the toolkit with the lifecycle the component relies on.
//
// A form is created without a window; Load() creates the window and its controls, hidden;
// ShowModal() shows it and returns when the form hides itself; Hide() hides it; Unload() destroys
// the window at once (the object stays usable and can be loaded again; the window, its controls and
// every Control<T> on them are gone, so Window() is nullptr and a Control<T> is nothing). Unload
// may be called from a handler of the form's own controls while it is shown modally: the modal
// show then returns. The form owns its window.
//
// The window is a QDialog with a fixed single border (its client area exactly the style's size),
// without minimise and maximise buttons. Esc never closes a form. A form without a control box has
// no close button and no system menu, and ignores a close request of the window manager, so only
// its own code hides it; a form with a control box hides itself on such a request. The window is
// placed centred on the screen, or on its owner (the window that is active when it is shown).
#pragma once

#include <string>

#include "com/ComObject.h"
#include "toolkit/IForm.h"

class QDialog;
class QWidget;

namespace toolkit {

struct FormStyle {
  enum class Placement { CenterScreen, CenterOwner };
  int clientWidth = 0;   // twips
  int clientHeight = 0;  // twips
  bool controlBox = false;
  Placement placement = Placement::CenterScreen;
};

class Form : public com::ComObject<IForm> {
 public:
  explicit Form(std::string name);
  ~Form() override;

  const std::string& Name() const noexcept { return m_name; }
  void Load();  // no-op when loaded
  void Unload();
  bool IsLoaded() const noexcept;
  void ShowModal();  // loads first when needed
  void Hide();
  bool IsVisible() const;
  std::string Caption() const;
  void SetCaption(const std::string& caption);

  QWidget* Window() noexcept override;
  // The control of that name on the loaded form, or nullptr.
  QWidget* FindChild(const std::string& name) const;

  // The form whose window this is, or nullptr (for code that only holds the widget).
  static Form* ofWindow(const QWidget* window) noexcept;

 protected:
  virtual FormStyle Style() const = 0;
  // Builds the controls into the new window.
  virtual void CreateControls(QWidget& window) = 0;
  virtual void OnLoad() {}    // after the controls exist
  virtual void OnUnload() {}  // before the window is destroyed

 private:
  void placeWindow();
  std::string m_name;
  std::string m_caption;
  QDialog* m_window = nullptr;
};

// FormOf<Self>: a form class that also answers QueryInterface for its own Self::iid, so that a
// reference handed out as IUnknown (to the caption translator, say) can be taken back as the
// concrete form with a typed assignment (com::cast<Self>).
template <class Self>
class FormOf : public Form {
 public:
  using Form::Form;

  com::HResult QueryInterface(const com::Guid& iid, void** out) noexcept override {
    if (out && iid == Self::iid) {
      *out = static_cast<Self*>(this);
      AddRef();
      return com::S_OK;
    }
    return Form::QueryInterface(iid, out);
  }
};

}  // namespace toolkit
