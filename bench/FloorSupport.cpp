#include "FloorSupport.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTimer>

namespace bench {

QString option(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

void useChineseFont() {
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  for (const QString& family : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
    if (!chinese.contains(family, Qt::CaseInsensitive)) continue;
    QFont font = QApplication::font();
    font.setFamilies({family, font.family()});
    QApplication::setFont(font);
    return;
  }
}

namespace {

// Presses a message box's default button after the box has painted for the first time.
class AnswerWhenDrawn final : public QObject {
 public:
  explicit AnswerWhenDrawn(QMessageBox& box) : m_box(box) { box.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_box && event->type() == QEvent::Paint && !m_answered) {
      m_answered = true;
      QTimer::singleShot(0, &m_box, [this] { click(m_box.defaultButton()); });
    }
    return false;
  }

 private:
  QMessageBox& m_box;
  bool m_answered = false;
};

}  // namespace

void showMessage(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox message(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
  message.setDefaultButton(QMessageBox::Ok);
  AnswerWhenDrawn answer(message);
  message.exec();
}

QPixmap buttonPicture() {
  QPixmap pixmap(22, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::darkGreen, 3));
  painter.drawLine(4, 11, 18, 4);
  return pixmap;
}

int floorMain(int argc, char** argv, int (*run)(QApplication&)) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int status = run(app);
  QSqlDatabase::removeDatabase(QStringLiteral("site"));
  return status;
}

void key(QWidget* widget, int code, const QString& text, Qt::KeyboardModifiers modifiers) {
  QPointer<QWidget> alive(widget);
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QApplication::sendEvent(widget, &press);
  if (!alive) return;
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

void click(QWidget* widget) {
  QPointer<QWidget> alive(widget);
  const QPoint at = widget->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (!alive) return;
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void pick(QComboBox& combo, int entry) {
  combo.setFocus(Qt::MouseFocusReason);
  combo.showPopup();
  combo.view()->setCurrentIndex(combo.model()->index(entry, combo.modelColumn()));
  key(combo.view(), Qt::Key_Return, QStringLiteral("\r"));
  if (combo.view()->isVisible()) combo.hidePopup();
}

void type(QWidget* control, const QString& text) {
  control->setFocus(Qt::MouseFocusReason);
  key(control, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
  key(control, Qt::Key_Delete, QString());
  for (const QChar ch : text) {
    const char16_t c = ch.toUpper().unicode();
    const bool named = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ';
    key(control, named ? int(c) : int(Qt::Key_unknown), QString(ch));
  }
}

}  // namespace bench
