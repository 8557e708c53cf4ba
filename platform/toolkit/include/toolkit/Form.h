// Form: a window of the toolkit with the lifecycle the component relies on.
//
// A form is created without a window; Load() creates the window and its controls, hidden;
// ShowModal() shows it and returns when the form hides itself; Hide() hides it; Unload() destroys
// the window (the object stays usable and can be loaded again). A form without a control box
// cannot be closed by Esc or by the window manager: only its own code hides it.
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

 protected:
  virtual FormStyle Style() const = 0;
  // Builds the controls into the new window.
  virtual void CreateControls(QWidget& window) = 0;
  virtual void OnLoad() {}    // after the controls exist
  virtual void OnUnload() {}  // before the window is destroyed

 private:
  std::string m_name;
  std::string m_caption;
  QDialog* m_window = nullptr;
};

}  // namespace toolkit
