// floor_ok_job --database FILE --lot LOT --user USER --reason CODE --comment TEXT --statements FILE
//
// An independent floor of the rule's whole OK job, written as a plain Qt program would be: one
// connection to the site database; the dialog built in code (the same frames, labels, boxes,
// lists, buttons and status bar, at the same places, with the same captions), its lot fields,
// operator name and reason codes read from the database; then the operator's steps with the same
// keys and clicks (pick the reason, whose descriptions are then read and shown; type the comment;
// press OK); on OK the statements of the cancellation (the captured ones the rule's OK runs after
// its dialog is up) on the same connection, and the message "Cancel Scrap Successful !!" shown
// and answered. Nothing of the rule's platform, dump or operator script is used.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include <cstdio>
#include <functional>

#include "FloorSupport.h"
#include "SqlReplay.h"

namespace {

// Places in twips, as the dialog's design gives them.
void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(left / 15, top / 15, width / 15, height / 15);
}

QLabel* label(QWidget* parent, const char* text, int left, int top, int width, int height) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  place(l, left, top, width, height);
  return l;
}

QLineEdit* box(QWidget* parent, const QString& text, int left, int top, int width, int height) {
  auto* b = new QLineEdit(text, parent);
  place(b, left, top, width, height);
  return b;
}

QToolButton* button(QWidget* parent, const char* text, int left, int top, int width, int height,
                    const QPixmap* picture = nullptr) {
  auto* b = new QToolButton(parent);
  b->setText(QString::fromUtf8(text));
  if (picture) {
    b->setIcon(*picture);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  }
  place(b, left, top, width, height);
  return b;
}

// The first row's values of a query with one bound value; empty texts when it has none.
QStringList firstRow(QSqlDatabase& db, const QString& statement, const QString& value, int columns) {
  QSqlQuery query(db);
  query.prepare(statement);
  query.addBindValue(value);
  QStringList row;
  if (query.exec() && query.next())
    for (int c = 0; c < columns; ++c) row << query.value(c).toString();
  while (row.size() < columns) row << QString();
  return row;
}

int run(QApplication& app) {
  const QStringList args = app.arguments();
  const QString lot = bench::option(args, QStringLiteral("--lot"));
  const QString user = bench::option(args, QStringLiteral("--user"));
  const QString reason = bench::option(args, QStringLiteral("--reason"));
  const QString comment = bench::option(args, QStringLiteral("--comment"));
  const QString statements = bench::option(args, QStringLiteral("--statements"));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
  db.setDatabaseName(bench::option(args, QStringLiteral("--database")));
  if (lot.isEmpty() || statements.isEmpty() || !db.open()) {
    std::fprintf(stderr,
                 "usage: floor_ok_job --database FILE --lot LOT --user USER --reason CODE --comment TEXT "
                 "--statements FILE\n");
    return 2;
  }

  const QStringList lotRow =
      firstRow(db, QStringLiteral("SELECT LOTID, PRODUCT, STATUS FROM LOTBROWSER WHERE LOTID = ?"), lot, 3);
  const QString name =
      firstRow(db, QStringLiteral("SELECT NAME_IN_CHINESE FROM V_ERP_HR WHERE NO = ?"), user, 1).front();

  bench::useChineseFont();
  const QPixmap picture = bench::buttonPicture();

  QWidget window;
  window.setWindowTitle(QStringLiteral("OV_CancelScrap"));
  window.setFixedSize(11505 / 15, 5520 / 15);
  auto* lotFrame = new QGroupBox(QString::fromUtf8("货批基本信息"), &window);
  place(lotFrame, 120, 0, 11220, 3330);
  label(lotFrame, "编号:", 165, 360, 420, 315);
  auto* kind = new QComboBox(lotFrame);
  kind->addItems({QString::fromUtf8("货批"), QString::fromUtf8("设备")});
  place(kind, 675, 360, 1035, 300);
  box(lotFrame, lot, 1800, 360, 3000, 300);
  button(lotFrame, "载入", 4890, 360, 1035, 315);
  button(lotFrame, "参数", 8895, 360, 1035, 315);
  button(lotFrame, "属性", 10020, 360, 1035, 315);
  const char* fieldCaptions[] = {"批号", "产品", "状态"};
  for (int i = 0; i < 3; ++i) {
    label(lotFrame, fieldCaptions[i], 165 + 3660 * i, 765, 360, 300);
    box(lotFrame, lotRow[i], 615 + 3660 * i, 765, 3120, 300)->setReadOnly(true);
  }

  auto* reasonFrame = new QGroupBox(&window);
  place(reasonFrame, 120, 3360, 8325, 1665);
  label(reasonFrame, "原因代码: ", 285, 240, 825, 225);
  auto* codes = new QComboBox(reasonFrame);
  place(codes, 1185, 180, 3255, 300);
  {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT ReasonCode FROM MES_Reason_Code "
                       "WHERE ReasonCategory = ? AND DeleteFlag = 'N' ORDER BY ReasonCode"));
    query.addBindValue(QStringLiteral("OV_CancelScrap"));
    if (query.exec())
      while (query.next()) codes->addItem(query.value(0).toString());
    codes->setCurrentIndex(-1);
  }
  auto* more = button(reasonFrame, "...", 4470, 165, 450, 315);
  QFont moreFont = more->font();
  moreFont.setPointSizeF(14.25);
  more->setFont(moreFont);
  label(reasonFrame, "中文说明:", 285, 540, 780, 225);
  QLineEdit* chineseDescription = box(reasonFrame, QString(), 1185, 480, 5475, 300);
  label(reasonFrame, "英文说明:", 285, 855, 780, 225);
  QLineEdit* englishDescription = box(reasonFrame, QString(), 1185, 795, 5475, 300);
  label(reasonFrame, "备注说明:", 285, 1170, 780, 225);
  auto* comments = new QPlainTextEdit(reasonFrame);
  comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  place(comments, 1185, 1110, 7020, 510);
  QObject::connect(codes, &QComboBox::currentIndexChanged, [&](int index) {
    const QStringList texts =
        firstRow(db,
                 QStringLiteral("SELECT Description_Chi, Description_Eng FROM MES_Reason_Code "
                                "WHERE ReasonCategory = 'OV_CancelScrap' AND ReasonCode = ?"),
                 codes->itemText(index), 2);
    chineseDescription->setText(texts[0]);
    englishDescription->setText(texts[1]);
  });

  auto* actionFrame = new QGroupBox(&window);
  place(actionFrame, 8520, 4080, 2955, 975);
  button(actionFrame, "English", 105, 255, 735, 615, &picture);
  QToolButton* ok = button(actionFrame, "确定", 1275, 255, 735, 615, &picture);
  button(actionFrame, "取消", 2115, 255, 735, 615, &picture);

  auto* statusBar = new QWidget(&window);
  place(statusBar, 0, 5145, 11505, 375);
  auto* panels = new QHBoxLayout(statusBar);
  panels->setContentsMargins(0, 0, 0, 0);
  const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd|HH:mm:ss"));
  for (const QString& text :
       {QStringLiteral("Env:TEST"), QStringLiteral("User:") + user + u'-' + name, now.section(u'|', 0, 0),
        now.section(u'|', 1, 1), QStringLiteral("Rule:OV_CancelScrap (1.2)"),
        QStringLiteral("Brevik Technology  Inc.")}) {
    auto* panel = new QLabel(text, statusBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels->addWidget(panel);
  }

  bool done = false;
  QObject::connect(ok, &QToolButton::clicked, [&] {
    if (!bench::replaySql(statements, db, false)) return;
    bench::showMessage(&window, QStringLiteral("OV_CancelScrap"),
                       QString::fromUtf8("Cancel Scrap Successful !!\n取消报废完成 !!"));
    done = true;
  });

  window.show();
  window.repaint();
  QApplication::processEvents();
  const int entry = codes->findText(reason);
  if (entry < 0) {
    std::fprintf(stderr, "no reason code %s\n", qPrintable(reason));
    return 1;
  }
  bench::pick(*codes, entry);
  QApplication::processEvents();
  bench::type(comments, comment);
  QApplication::processEvents();
  bench::click(ok);
  QApplication::processEvents();
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::floorMain(argc, argv, run);
}
