// The reason chooser at large catalogues, in this process: the rule's dialog (frmMain) on a real
// host and site database holding N reason codes, its "..." button opening the chooser, against the
// floor: a QTreeView of the chooser's list size over a plain table model, the same rows copied into
// the model (as the UTF-8 texts the database gave) and shown and painted, all inside the timing.
// Prints the chooser against the floor at 100,000 codes, the chooser at 800,000 against 100,000 (as
// a factor per doubling), confirming the last of 100,000 codes against confirming the first, and,
// marked, the old floor: a QTreeWidget storing every cell's tool tip (naive: no goal of its own).
// The process sets up its memory as mes-host run does, so that large blocks are given back as they
// are in the host; the floor lives under the same settings.
#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "PairedReport.h"
#include "RuleWorkstation.h"
#include "ado/Recordset.h"
#include "dialog/frmMain.h"
#include "hostobjects/ProcessMemory.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"

namespace {

constexpr int Small = 100000;
constexpr int Large = 800000;

// Replaces the site's reason codes of the rule by n codes R000001... with both descriptions.
void fillCatalogue(int n) {
  const QString setting = qEnvironmentVariable("MES_DATABASE");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
    db.setDatabaseName(setting.mid(QStringLiteral("sqlite:").size()));
    QSqlQuery q(db);
    const bool ok =
        db.open() && q.exec(QStringLiteral("DELETE FROM MES_Reason_Code")) &&
        q.exec(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO MES_Reason_Code (ReasonCategory, CustomerFlag, DeleteFlag, ReasonCode, "
                   "Description_Chi, Description_Eng) SELECT 'OV_CancelScrap', 'N', 'N', "
                   "printf('R%06d', i), printf('原因说明 %d', i), printf('Reason description %d', i) FROM n")
                   .arg(n));
    if (!ok) throw std::runtime_error("cannot fill the catalogue: " + q.lastError().text().toStdString());
  }
  QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
}

// The rule's module-level references, process-wide, as one tuple of references to them; References
// holds their values.
auto moduleReferences() {
  return std::tie(gFWObjects, gIniFile, gLogFile, gMesDb, gRecordset, gTranslator);
}
template <class... T>
std::tuple<T...> valuesOf(const std::tuple<T&...>& references) {
  return references;
}
using References = decltype(valuesOf(moduleReferences()));

// A workstation with the rule's dialog loaded and initialised on n codes, as PreExecute leaves it.
// Each dialog has a workstation and site database of its own, and keeps the module-level references
// it was built with, to put them back in place before it is used.
struct Dialog {
  std::unique_ptr<test_support::RuleWorkstation> station;
  com::Ref<frmMain> form;
  References references;
  explicit Dialog(int n) {
    station = std::make_unique<test_support::RuleWorkstation>(
        test_support::WorkstationOptions{.captionFiles = true});
    fillCatalogue(n);
    station->host().selectLot("LOT-A001");
    station->supplyRuleReferences();
    gTranslator = meslib::createCaptionTranslator();
    form = com::make<frmMain>();
    form->Load();
    if (!form->Init()) throw std::runtime_error("the dialog refused LOT-A001");
    references = moduleReferences();
  }
  ~Dialog() {
    use();
    form->Unload();
    form = nullptr;
    gRecordset = nullptr;
    gTranslator = nullptr;
  }
  void use() const { moduleReferences() = references; }
};

// The dialogs on 100,000 and 800,000 codes, each made when first asked for and kept: the
// repetitions of the benchmarks on either take turns without building a dialog in between, so that
// the two sizes are timed close together and a change of the machine's speed falls on both alike.
std::map<int, std::unique_ptr<Dialog>> dialogs;

Dialog& dialogFor(int n) {
  std::unique_ptr<Dialog>& dialog = dialogs[n];
  if (!dialog) dialog = std::make_unique<Dialog>(n);
  dialog->use();
  return *dialog;
}

// Runs act on the chooser once it is shown and has painted (from inside its modal loop).
void whenChooserShown(std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [act = std::move(act)]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->objectName() != QLatin1String("frmReasonCode")) {
      whenChooserShown(std::move(act));
      return;
    }
    QApplication::processEvents();
    act(*modal);
  });
}

void click(QWidget& window, const char* name) {
  window.findChild<QAbstractButton*>(QLatin1String(name))->click();
}

// Showing the chooser on a dialog that has shown it once: the repetitions are interleaved with those
// on the other catalogue, whose chooser leaves the heap sized for its own rows, and a new dialog's
// first chooser takes its memory from the system. The untimed first show lets every timed one find
// the same heap.
void showAndCancel(Dialog& dialog) {
  whenChooserShown([](QWidget& chooser) { click(chooser, "cmdCancel"); });
  dialog.form->cmdReasonCode_Click();
}

void ChooserShown(benchmark::State& state) {
  Dialog& dialog = dialogFor(static_cast<int>(state.range(0)));
  showAndCancel(dialog);
  for (auto _ : state) showAndCancel(dialog);
}

// Confirming row 0 (first) or the last row: the time from the chooser's OK until the dialog has
// taken that code and the chooser is gone. Showing the chooser is the same for both and is left out
// of the timing, so that its run-to-run spread does not hide the difference between the two. The
// repetitions are interleaved with the other benchmarks, which use the other dialog: one
// confirmation untimed first, so that what a dialog does once falls on neither of the two.
void confirmOnce(Dialog& dialog, bool last, const std::function<void()>& beforeOK) {
  dialog.form->cboReasonCode->SetListIndex(-1);
  whenChooserShown([last, beforeOK](QWidget& chooser) {
    auto* list = chooser.findChild<toolkit::ListView*>(QStringLiteral("lvwReasonCode"));
    list->SetSelectedRow(last ? list->RowCount() - 1 : 0);
    beforeOK();
    click(chooser, "cmdOK");
  });
  dialog.form->cmdReasonCode_Click();
}

void Confirm(benchmark::State& state, bool last) {
  Dialog& dialog = dialogFor(Small);
  confirmOnce(dialog, last, [] {});
  for (auto _ : state) {
    state.PauseTiming();
    confirmOnce(dialog, last, [&state] { state.ResumeTiming(); });
  }
  const std::string expected = last ? "R100000" : "R000001";
  if (dialog.form->cboReasonCode->Text() != expected) state.SkipWithError("the dialog did not take the code");
}
void ConfirmFirst(benchmark::State& state) {
  Confirm(state, false);
}
void ConfirmLast(benchmark::State& state) {
  Confirm(state, true);
}

// A reason row as the site database gives it: code, both descriptions and customer flag, as UTF-8.
using Row = std::array<std::string, 4>;
constexpr std::array<int, 4> ColumnWidths = {133, 166, 166, 82};  // the chooser's, in pixels

// The rows of the loaded reason set, read once.
std::vector<Row> reasonRows() {
  dialogFor(Small);
  std::vector<Row> rows;
  com::Ref<ado::Recordset> reasons = gRecordset;
  for (reasons->MoveFirst(); !reasons->Eof(); reasons->MoveNext())
    rows.push_back(
        {reasons->Field("ReasonCode").toTextOrEmpty(), reasons->Field("Description_Chi").toTextOrEmpty(),
         reasons->Field("Description_Eng").toTextOrEmpty(), reasons->Field("CustomerFlag").toTextOrEmpty()});
  return rows;
}

// The floor's model: the rows as it was given them, each cell's text (and tool tip, which the
// chooser gives too) made a QString when the view asks for it.
class PlainTable final : public QAbstractTableModel {
 public:
  explicit PlainTable(std::vector<Row> rows) : m_rows(std::move(rows)) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return QString::fromStdString(m_rows[index.row()][index.column()]);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const std::array<QString, 4> headers = {"ReasonCode", "ChineseDescription", "EnglishDescription",
                                                   "CustomerFlag"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers[section];
  }

 private:
  std::vector<Row> m_rows;
};

// The floor: the rows copied into a plain model, shown in a QTreeView of the chooser list's size,
// painted, and gone again.
void PlainModelList(benchmark::State& state) {
  const std::vector<Row> rows = reasonRows();
  for (auto _ : state) {
    PlainTable model(rows);
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    for (int c = 0; c < 4; ++c) view.setColumnWidth(c, ColumnWidths[c]);
    view.resize(573, 274);
    view.show();
    QApplication::processEvents();
  }
}

// The old floor: the same rows in a QTreeWidget, every cell's tool tip stored beside its text.
void TreeWidgetList(benchmark::State& state) {
  std::vector<QStringList> rows;
  for (const Row& row : reasonRows())
    rows.push_back({QString::fromStdString(row[0]), QString::fromStdString(row[1]),
                    QString::fromStdString(row[2]), QString::fromStdString(row[3])});
  for (auto _ : state) {
    QTreeWidget list;
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setHeaderLabels({"ReasonCode", "ChineseDescription", "EnglishDescription", "CustomerFlag"});
    list.resize(573, 274);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const QStringList& cells : rows) {
      auto* item = new QTreeWidgetItem(cells);
      for (int c = 0; c < 4; ++c) item->setToolTip(c, cells[c]);
      items.append(item);
    }
    list.addTopLevelItems(items);
    list.show();
    QApplication::processEvents();
  }
}

constexpr int Repetitions = 9;

void settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(Repetitions)
      ->ReportAggregatesOnly(false);  // every repetition reaches the report, for the spreads
}

BENCHMARK(PlainModelList)->Apply(settings);
BENCHMARK(TreeWidgetList)->Apply(settings);
BENCHMARK(ChooserShown)->Arg(Small)->Apply(settings);
BENCHMARK(ConfirmFirst)->Apply(settings);
BENCHMARK(ConfirmLast)->Apply(settings);
BENCHMARK(ChooserShown)->Arg(Large)->Apply(settings);

}  // namespace

int main(int argc, char** argv) {
  // The workstation's memory is managed as in mes-host run, whose place this process takes.
  meshost::setUpHostMemory();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  toolkit::initApplicationFonts();
  benchmark::Initialize(&argc, argv);
  bench::PairedReport report;
  benchmark::RunSpecifiedBenchmarks(&report);
  dialogs.clear();  // each dialog puts its own references back as it goes
  benchmark::Shutdown();

  const double floor = report.ms("PlainModelList");
  const double oldFloor = report.ms("TreeWidgetList");
  const double small = report.ms("ChooserShown/100000");
  const double large = report.ms("ChooserShown/800000");
  const double first = report.ms("ConfirmFirst");
  const double last = report.ms("ConfirmLast");
  bench::printRow(
      "reason chooser shown, 100,000 codes, against a QTreeView over a plain table model of the same rows "
      "(rows copied into the model inside the timing)",
      bench::ratio(small, floor), "<= 1.1x",
      bench::milliseconds(small) + " against " + bench::milliseconds(floor) + "; " +
          report.spread("ChooserShown/100000", "PlainModelList"));
  bench::printRow("(old floor, naive, no goal) the same against a QTreeWidget storing 4 tool tips per row",
                  bench::ratio(small, oldFloor), "(none)",
                  bench::milliseconds(small) + " against " + bench::milliseconds(oldFloor) + "; " +
                      report.spread("ChooserShown/100000", "TreeWidgetList"));
  const double perDoubling = small > 0 && large > 0 ? std::cbrt(large / small) : -1;
  const auto doubling = report.quartiles("ChooserShown/800000", "ChooserShown/100000",
                                         [](double p, double f) { return std::cbrt(p / f); });
  bench::printRow("chooser at 800,000 codes against 100,000, per doubling (three doublings)",
                  bench::ratio(perDoubling, 1.0), "<= 2.2x (linear)",
                  bench::milliseconds(large) + " against " + bench::milliseconds(small) + " (" +
                      bench::ratio(large, small) + " in all); per doubling " +
                      bench::ratio(doubling.first, 1.0) + " to " + bench::ratio(doubling.second, 1.0) +
                      " (quartiles of the repeats)");
  const auto difference =
      report.quartiles("ConfirmLast", "ConfirmFirst", [](double p, double f) { return p - f; });
  bench::printRow("confirming the last of 100,000 codes against the first",
                  (last >= first ? "+" : "") + bench::milliseconds(last - first), "< 50 ms",
                  bench::milliseconds(last) + " against " + bench::milliseconds(first) + "; differences " +
                      bench::milliseconds(difference.first) + " to " +
                      bench::milliseconds(difference.second) + " (quartiles of the repeats)");
  return 0;
}
