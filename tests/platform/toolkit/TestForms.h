// Small forms for the toolkit tests: a main form with one control of each kind, and a chooser it
// opens modally.
#pragma once

#include <functional>
#include <string>

#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/StatusBar.h"

namespace toolkit::test {

class ChooserForm : public Form {
 public:
  ChooserForm() : Form("frmChooser") {}
  Control<ListView> lvwChoice;
  Control<CommandButton> cmdTake;
  std::string chosen;

 protected:
  FormStyle Style() const override {
    return {.clientWidth = 4500, .clientHeight = 3000, .placement = FormStyle::Placement::CenterOwner};
  }
  void CreateControls(QWidget& window) override;
};

class MainForm : public Form {
 public:
  explicit MainForm(FormStyle style = {.clientWidth = 9000, .clientHeight = 5400})
      : Form("frmTest"), m_style(style) {}

  Control<Frame> fraBox;
  Control<Label> lblName;
  Control<TextBox> txtLine;
  Control<TextBox> txtComment;
  Control<TextBox> txtLocked;
  Control<ComboBox> cboCode;
  Control<CommandButton> cmdOK;
  Control<CommandButton> cmdCancel;
  Control<CommandButton> cmdMore;
  Control<CommandButton> cmdUnload;
  Control<ListView> lvwRows;
  Control<StatusBar> stbMain;

  int codeClicks = 0;
  int rowDblClicks = 0;
  std::string chosen;        // what the chooser returned
  int handlersReturned = 0;  // the cmdOK and cmdMore handlers that have run to their end
  int loads = 0;
  int unloads = 0;

 protected:
  FormStyle Style() const override { return m_style; }
  void CreateControls(QWidget& window) override;
  void OnLoad() override { ++loads; }
  void OnUnload() override { ++unloads; }

 private:
  FormStyle m_style;
};

}  // namespace toolkit::test
