// TestForm: a real toolkit window built from a table of controls, standing in for the windows of
// the component (the dialog with its panel frame, the reason chooser) in these tests.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

namespace panel_test {

struct ControlSpec {
  enum class Kind { Label, Button, Frame, TextBox, ComboBox, ListView };
  Kind kind;
  std::string name;
  std::string tag;
  std::string caption;                                    // caption, text, or entries / headers joined by "|"
  int left = 120, top = 120, width = 1500, height = 300;  // twips
};

class TestForm : public toolkit::Form {
 public:
  TestForm(std::string name, std::vector<ControlSpec> controls, int clientWidth = 11505,
           int clientHeight = 5520);

  // The control of that name, of that kind (the form loads itself first).
  template <class T>
  T& control(const std::string& name) {
    Load();
    return *toolkit::as<T>(FindChild(name));
  }

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;

 private:
  std::vector<ControlSpec> m_controls;
  int m_clientWidth;
  int m_clientHeight;
};

// The window the panel goes into: a frame fraLotBasic where the cancel-scrap dialog has it.
com::Ref<TestForm> makePanelHost();

}  // namespace panel_test
