// The reason chooser at large catalogues, in this process: the rule's dialog (frmMain) on a real
// host and site database holding N reason codes, its "..." button opening the chooser, against a
// bare QTreeWidget showing the same rows (texts and tool tips). Prints three table rows: chooser
// against the bare list at 100,000 codes, the chooser at 200,000 against 100,000, and confirming
// the last of 100,000 codes against confirming the first. The process sets up its memory as mes-host
// run does, so that large blocks are given back as they are in the host.
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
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
constexpr int Large = 200000;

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

// The dialogs on 100,000 and 200,000 codes, each made when first asked for and kept: the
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

// The floor: the same rows in a plain QTreeWidget of the chooser's size, shown and painted.
void showBareList(const std::vector<QStringList>& rows) {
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

// The same rows, read once from the loaded reason set, shown in each iteration.
void BareTreeList(benchmark::State& state) {
  std::vector<QStringList> rows;
  {
    dialogFor(Small);
    com::Ref<ado::Recordset> reasons = gRecordset;
    for (reasons->MoveFirst(); !reasons->Eof(); reasons->MoveNext())
      rows.push_back({QString::fromStdString(reasons->Field("ReasonCode").toTextOrEmpty()),
                      QString::fromStdString(reasons->Field("Description_Chi").toTextOrEmpty()),
                      QString::fromStdString(reasons->Field("Description_Eng").toTextOrEmpty()),
                      QString::fromStdString(reasons->Field("CustomerFlag").toTextOrEmpty())});
  }
  for (auto _ : state) showBareList(rows);
}

constexpr int Repetitions = 9;

void settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(Repetitions)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BareTreeList)->Apply(settings);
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

  const double floor = report.ms("BareTreeList");
  const double small = report.ms("ChooserShown/100000");
  const double large = report.ms("ChooserShown/200000");
  const double first = report.ms("ConfirmFirst");
  const double last = report.ms("ConfirmLast");
  bench::printRow("reason chooser shown, 100,000 codes, against a bare Qt tree list of the same rows",
                  bench::ratio(small, floor), "<= 1.3x",
                  bench::milliseconds(small) + " against " + bench::milliseconds(floor));
  bench::printRow("chooser at 200,000 codes against 100,000", bench::ratio(large, small), "<= 2.2x",
                  bench::milliseconds(large) + " against " + bench::milliseconds(small));
  bench::printRow("confirming the last of 100,000 codes against the first",
                  (last >= first ? "+" : "") + bench::milliseconds(last - first), "< 50 ms",
                  bench::milliseconds(last) + " against " + bench::milliseconds(first));
  return 0;
}
