// floor_dialog --layout DUMP.json [--operator SCRIPT]
//              [--database FILE [--reads STATEMENTS] [--reasons] [--sql STATEMENTS]] [--message TEXT]
//
// The floor of the rule's dialog: a bare Qt window rebuilt from a window dump of the scripted
// operator, with the same widgets (plain Qt classes), places, captions, texts, list entries and
// fonts, and nothing behind them. With --database the program opens the site database once; with
// --reads it first issues the captured reading statements of a run on it (what the window shows
// comes from them), leaving out the set-up of the capturing program's own connections; with
// --reasons the reason combo is filled with the rule's codes from it. The program shows the window
// and lets it paint; with --operator it then takes the steps of the operator script the rule's run
// takes (click, pick and type, with the same keys and clicks), each followed by what it repaints;
// with --sql the captured statements of a run are issued on the database last, on a connection of
// their own; with --message an information message with that text (a line break written \n) is
// shown over the window and answered once drawn. Then it ends.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

#include "FloorSupport.h"
#include "SqlReplay.h"

namespace {

int px(const QJsonObject& o, const char* key) {
  return o[QLatin1String(key)].toInt() / 15;  // twips
}

QWidget* build(const QJsonObject& c, QWidget* parent, const QPixmap& icon) {
  const QString kind = c[QLatin1String("kind")].toString();
  const QString text = c[QLatin1String("text")].toString();
  QWidget* w = nullptr;
  if (kind == QLatin1String("Frame")) {
    w = new QGroupBox(text, parent);
  } else if (kind == QLatin1String("Label")) {
    w = new QLabel(text, parent);
  } else if (kind == QLatin1String("TextBox")) {
    if (c[QLatin1String("multiLine")].toBool()) {
      auto* box = new QPlainTextEdit(text, parent);
      box->setReadOnly(c[QLatin1String("readOnly")].toBool());
      w = box;
    } else {
      auto* box = new QLineEdit(text, parent);
      box->setReadOnly(c[QLatin1String("readOnly")].toBool());
      w = box;
    }
  } else if (kind == QLatin1String("ComboBox")) {
    auto* combo = new QComboBox(parent);
    for (const QJsonValue& item : c[QLatin1String("items")].toArray()) combo->addItem(item.toString());
    combo->setCurrentIndex(c[QLatin1String("listIndex")].toInt(-1));
    w = combo;
  } else if (kind == QLatin1String("CommandButton")) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    if (c[QLatin1String("graphical")].toBool()) {
      button->setIcon(icon);
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    w = button;
  } else if (kind == QLatin1String("ListView")) {
    auto* list = new QTreeWidget(parent);
    QStringList headers;
    for (const QJsonValue& column : c[QLatin1String("columns")].toArray())
      headers << column.toObject()[QLatin1String("header")].toString();
    list->setHeaderLabels(headers);
    for (const QJsonValue& row : c[QLatin1String("rows")].toArray()) {
      QStringList cells;
      for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
      new QTreeWidgetItem(list, cells);
    }
    w = list;
  } else if (kind == QLatin1String("StatusBar")) {
    w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QJsonValue& panel : c[QLatin1String("panels")].toArray()) {
      auto* label = new QLabel(panel.toObject()[QLatin1String("text")].toString(), w);
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      layout->addWidget(label);
    }
  } else {
    w = new QWidget(parent);
  }
  if (c.contains(QLatin1String("font"))) {  // a font of the control's own, as the rule sets it
    const QJsonObject f = c[QLatin1String("font")].toObject();
    QFont font = w->font();
    QStringList families;
    for (const QJsonValue& family : f[QLatin1String("families")].toArray()) families << family.toString();
    font.setFamilies(families);
    font.setPointSizeF(f[QLatin1String("pointSize")].toDouble());
    font.setBold(f[QLatin1String("bold")].toBool());
    font.setItalic(f[QLatin1String("italic")].toBool());
    w->setFont(font);
  }
  w->setObjectName(c[QLatin1String("name")].toString());
  w->setGeometry(px(c, "left"), px(c, "top"), px(c, "width"), px(c, "height"));
  w->setVisible(c[QLatin1String("visible")].toBool(true));
  return w;
}

// The codes the rule lists, read with the rule's condition and order.
bool fillReasons(QComboBox& combo, QSqlDatabase& db) {
  QSqlQuery query(db);
  bool ok =
      query.prepare(QStringLiteral("SELECT ReasonCode FROM MES_Reason_Code "
                                   "WHERE ReasonCategory = ? And DeleteFlag = 'N' Order By ReasonCode"));
  if (ok) {
    query.addBindValue(QStringLiteral("OV_CancelScrap"));
    ok = query.exec();
  }
  if (!ok) std::fprintf(stderr, "reason query failed: %s\n", qPrintable(query.lastError().text()));
  combo.clear();
  while (ok && query.next()) combo.addItem(query.value(0).toString());
  return ok;
}

// The steps the rule's operator takes, as the same keys and clicks: click NAME, pick NAME ENTRY
// (open the drop-down list, point at the entry, Return), type NAME TEXT (select all, Delete, one
// key per character). False after a message on stderr for any other step or an unknown control.
// Read and sent here rather than through the toolkit's script reader and input, which would load
// the platform library into the floor and add its start to the floor's time.
bool operate(const QString& scriptFile, const QMap<QString, QWidget*>& byName) {
  QFile file(scriptFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(scriptFile));
    return false;
  }
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty()) continue;
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString name = line.section(QLatin1Char(' '), 1, 1);
    const QString text = line.section(QLatin1Char(' '), 2);
    QWidget* control = byName.value(name);
    auto* combo = qobject_cast<QComboBox*>(control);
    const int entry = combo ? combo->findText(text) : -1;
    if (verb == QLatin1String("click") && control) {
      bench::click(control);
    } else if (verb == QLatin1String("pick") && entry >= 0) {
      bench::pick(*combo, entry);
    } else if (verb == QLatin1String("type") && control) {
      bench::type(control, text);
    } else {
      std::fprintf(stderr, "the floor cannot take the step \"%s\"\n", qPrintable(line));
      return false;
    }
    QApplication::processEvents();
  }
  return true;
}

// The floor's whole work; its status is the program's.
int run(QApplication& app) {
  const QStringList args = app.arguments();
  const QString layoutFile = bench::option(args, QStringLiteral("--layout"));
  const QString databaseFile = bench::option(args, QStringLiteral("--database"));
  const QString readsFile = bench::option(args, QStringLiteral("--reads"));
  const QString sqlFile = bench::option(args, QStringLiteral("--sql"));
  const QString scriptFile = bench::option(args, QStringLiteral("--operator"));
  const QString message = bench::option(args, QStringLiteral("--message"));
  QFile file(layoutFile);
  if (layoutFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    std::fprintf(
        stderr,
        "usage: floor_dialog --layout DUMP.json [--operator SCRIPT] [--database FILE [--reads STATEMENTS] "
        "[--reasons] [--sql STATEMENTS]] [--message TEXT]\n");
    return 2;
  }
  const QJsonObject dump = QJsonDocument::fromJson(file.readAll()).object();
  QSqlDatabase db;
  if (!databaseFile.isEmpty()) {
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
    db.setDatabaseName(databaseFile);
    if (!db.open()) {
      std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(databaseFile),
                   qPrintable(db.lastError().text()));
      return 1;
    }
    if (!readsFile.isEmpty() && !bench::replaySql(readsFile, db, false)) return 1;
  }

  bench::useChineseFont();  // the same Chinese font family the rule's windows use

  QWidget window;
  window.setObjectName(dump[QLatin1String("window")].toString());
  window.setWindowTitle(dump[QLatin1String("caption")].toString());
  window.setFixedSize(px(dump, "width"), px(dump, "height"));
  const QPixmap icon = bench::buttonPicture();
  QMap<QString, QWidget*> byName;
  for (const QJsonValue& value : dump[QLatin1String("controls")].toArray()) {
    const QJsonObject c = value.toObject();
    QWidget* parent = byName.value(c[QLatin1String("parent")].toString(), &window);
    byName.insert(c[QLatin1String("name")].toString(), build(c, parent, icon));
  }
  if (args.contains(QStringLiteral("--reasons"))) {
    auto* combo = qobject_cast<QComboBox*>(byName.value(QStringLiteral("cboReasonCode")));
    if (!combo || !db.isOpen() || !fillReasons(*combo, db)) return 1;
  }
  window.show();
  window.repaint();  // painted before anything else happens
  QApplication::processEvents();
  if (!scriptFile.isEmpty() && !operate(scriptFile, byName)) return 1;
  if (!sqlFile.isEmpty() && !bench::replaySql(sqlFile, databaseFile)) return 1;
  if (!message.isEmpty())
    bench::showMessage(&window, window.windowTitle(),
                       QString(message).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::floorMain(argc, argv, run);
}
