#include "toolkit/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QVariant>

#include "com/Failure.h"
#include "toolkit/Control.h"
#include "toolkit/Fonts.h"
#include "toolkit/Twips.h"

namespace toolkit {

namespace {

constexpr const char* FormProperty = "toolkitForm";
constexpr std::int32_t AlreadyDisplayed = 400;

// The window of a form: closes only when its form's code says so.
class FormWindow : public QDialog {
 public:
  explicit FormWindow(bool controlBox) : QDialog(nullptr), m_controlBox(controlBox) {}

  // Esc and the dialog's own reject paths never close a form.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (m_controlBox) {
      hide();
      event->accept();
    } else {
      event->ignore();
    }
  }

 private:
  bool m_controlBox;
};

}  // namespace

Form::Form(std::string name) : m_name(std::move(name)) {}

Form::~Form() {
  // The derived form is gone already, so OnUnload cannot run here; the window goes with the form.
  delete m_window;
  m_window = nullptr;
}

void Form::Load() {
  if (m_window) return;
  ensureApplicationFonts();
  const FormStyle style = Style();
  auto* window = new FormWindow(style.controlBox);
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (style.controlBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  window->setWindowFlags(flags);
  window->setObjectName(QString::fromStdString(m_name));
  window->setProperty(FormProperty, QVariant::fromValue(static_cast<void*>(this)));
  window->setFixedSize(toPixels(style.clientWidth), toPixels(style.clientHeight));
  setWindowCaption(*window, m_caption);
  m_window = window;
  try {
    CreateControls(*window);
    OnLoad();
  } catch (...) {
    // A form that could not be built is not loaded: no half-built window stays behind.
    m_window = nullptr;
    delete window;
    throw;
  }
}

void Form::Unload() {
  if (!m_window) return;
  OnUnload();
  QDialog* window = m_window;
  m_window = nullptr;
  // Deleting now (not later) makes every Control<T> on it nothing at once; a modal show that is
  // running for this window notices the deletion and returns.
  window->hide();
  delete window;
}

bool Form::IsLoaded() const noexcept {
  return m_window != nullptr;
}

void Form::ShowModal() {
  Load();
  if (m_window->isVisible()) com::raise(AlreadyDisplayed, "Form already displayed; can't show modally");
  placeWindow();
  m_window->setWindowModality(Qt::ApplicationModal);
  m_window->exec();
}

void Form::Hide() {
  if (m_window) m_window->hide();
}

bool Form::IsVisible() const {
  return m_window && m_window->isVisible();
}

std::string Form::Caption() const {
  return m_caption;
}

void Form::SetCaption(const std::string& caption) {
  m_caption = caption;
  if (m_window) setWindowCaption(*m_window, caption);
}

QWidget* Form::Window() noexcept {
  return m_window;
}

QWidget* Form::FindChild(const std::string& name) const {
  if (!m_window) return nullptr;
  return m_window->findChild<QWidget*>(QString::fromStdString(name));
}

Form* Form::ofWindow(const QWidget* window) noexcept {
  if (!window) return nullptr;
  return static_cast<Form*>(window->property(FormProperty).value<void*>());
}

void Form::placeWindow() {
  const FormStyle style = Style();
  QWidget* owner = nullptr;
  if (style.placement == FormStyle::Placement::CenterOwner) {
    owner = QApplication::activeModalWidget();
    if (!owner || owner == m_window) owner = QApplication::activeWindow();
    if (owner == m_window) owner = nullptr;
  }
  QRect area;
  if (owner) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isNull()) return;
  const QSize size = m_window->frameGeometry().size();
  m_window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace toolkit
