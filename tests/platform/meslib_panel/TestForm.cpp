/*
 * Builds real toolkit windows from a table of control specs. The constructor only stores the table
 * and the client size; Style and CreateControls hand them to the base form, and there each spec
 * becomes one widget, placed in table order. makePanelHost returns such a form already loaded,
 * holding a single frame.
 */
#include "TestForm.h"

#include <sstream>

#include "toolkit/Twips.h"

namespace panel_test {

namespace {

// Cuts at each "|" and keeps an empty part between two of them: "A||B" gives "A", "" and "B". An
// empty text gives no parts, and a "|" at the end adds none, so "A|B|" gives two.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  return parts;
}

}  // namespace

TestForm::TestForm(std::string name, std::vector<ControlSpec> controls, int clientWidth, int clientHeight)
    : Form(std::move(name)),
      m_controls(std::move(controls)),
      m_clientWidth(clientWidth),
      m_clientHeight(clientHeight) {}

toolkit::FormStyle TestForm::Style() const {
  return {.clientWidth = m_clientWidth, .clientHeight = m_clientHeight};
}

void TestForm::CreateControls(QWidget& window) {
  using Kind = ControlSpec::Kind;
  for (const auto& control : m_controls) {
    QWidget* widget = nullptr;
    switch (control.kind) {
      case Kind::Label: {
        auto* label = new toolkit::Label(&window, control.name, control.tag);
        label->SetCaption(control.caption);
        widget = label;
        break;
      }
      case Kind::Button: {
        auto* button = new toolkit::CommandButton(&window, control.name, control.tag);
        button->SetCaption(control.caption);
        widget = button;
        break;
      }
      case Kind::Frame: {
        auto* frame = new toolkit::Frame(&window, control.name, control.tag);
        frame->SetCaption(control.caption);
        widget = frame;
        break;
      }
      case Kind::TextBox: {
        auto* box = new toolkit::TextBox(&window, control.name, toolkit::TextBox::Lines::Single, control.tag);
        box->SetText(control.caption);
        widget = box;
        break;
      }
      case Kind::ComboBox: {
        auto* combo = new toolkit::ComboBox(&window, control.name, control.tag);
        for (const auto& entry : split(control.caption)) combo->AddItem(entry);
        widget = combo;
        break;
      }
      case Kind::ListView: {
        auto* list = new toolkit::ListView(&window, control.name, control.tag);
        for (const auto& header : split(control.caption)) list->AddColumn(header, 1500);
        widget = list;
        break;
      }
    }
    // The spec's position is measured from the window, as every control is made a child of it and
    // never of a frame in the table.
    toolkit::place(*widget, control.left, control.top, control.width, control.height);
  }
}

com::Ref<TestForm> makePanelHost() {
  using Kind = ControlSpec::Kind;
  auto form = com::make<TestForm>(
      "frmMain", std::vector<ControlSpec>{{Kind::Frame, "fraLotBasic", "", "Frame1", 120, 0, 11220, 3330}});
  // Loaded here so that the frame's widget exists when the caller looks for it.
  form->Load();
  return form;
}

}  // namespace panel_test
