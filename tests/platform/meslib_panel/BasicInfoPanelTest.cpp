// The lot information panel on a real site database file and real widgets: what it shows, the
// events it raises to its subscribers, and the settings it refuses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SiteDatabase.h"
#include "TestForm.h"
#include "com/Events.h"
#include "com/Failure.h"
#include "host/BasicInfo.h"
#include "meslib/MesLibrary.h"
#include "toolkit/Events.h"
#include "toolkit/IForm.h"

namespace panel_test {
namespace {

// lot() selects these columns and fieldsOf() names them in the same order, so a change here has to
// be made in all three places.
const std::string Columns = "PRODUCT,QUANTITY,STATUS,STEPNAME";

// A subscriber "with events" on the panel that writes every event it receives into a journal
// shared with the other subscribers, so the order across subscribers shows.
class Recorder : public host::BasicInfoEvents {
 public:
  // Only a reference to the journal is kept, so the journal has to outlive the recorder.
  Recorder(std::string name, std::vector<std::string>& journal)
      : m_name(std::move(name)), m_journal(journal) {}

  void ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept) override {
    // Written before the hook runs, so the line shows Accept as the previous subscriber left it. A
    // refusal made in this recorder's own hook is visible only in the next recorder's line.
    m_journal.push_back(m_name + " ItemChanged " + sItemName + " " + std::to_string(BasicType) + " " +
                        (Accept ? "accept" : "refused"));
    if (onItemChanged) onItemChanged(sItemName, BasicType, Accept);
  }
  void ParameterButtonClicked() override { m_journal.push_back(m_name + " ParameterButtonClicked"); }
  void PropertyButtonClicked() override { m_journal.push_back(m_name + " PropertyButtonClicked"); }

  // Assigning a panel subscribes this recorder to its events, and assigning nullptr ends the
  // subscription.
  com::WithEvents<host::BasicInfo> source{*this};
  // Optional reaction of a test to the event; it may change Accept, load an item or raise.
  std::function<void(const std::string&, std::int32_t, bool&)> onItemChanged;

 private:
  std::string m_name;
  std::vector<std::string>& m_journal;
};

struct Lot {
  std::string id;
  std::vector<std::string> values;  // the four columns, in order
};

class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    // Events arrive in the order of connection, so the rule hears each one before the dialog.
    rule.source = panel;
    dialog.source = panel;
  }
  ~PanelTest() override {
    // A test may have installed a reporter that writes into one of its local variables, so it is
    // removed before anything else is torn down.
    toolkit::setFailureReporter({});
    // Also reached when a test has already unloaded the host, so a second Unload has to be
    // harmless.
    host->Unload();
  }

  // Two lots of the demo data, as the site database holds them.
  Lot lot(int index) const {
    auto row = site.firstRow(
        "SELECT LOTID, PRODUCT, QUANTITY, STATUS, STEPNAME FROM LOTBROWSER ORDER BY LOTID LIMIT 1 "
        "OFFSET " +
        std::to_string(index));
    if (row.empty()) throw std::runtime_error("the demo data has too few lots");
    // The row has five values: the first is the id and the other four become the column values, in
    // the order of Columns.
    Lot result{row.front(), {row.begin() + 1, row.end()}};
    return result;
  }

  // The usual opening sequence in mode 1: settings first, because Attach builds the field rows
  // from them, then the window in the frame, then an empty state.
  void attach(bool showButtons = true) {
    panel->Configure("LOTBROWSER", Columns, "LOTID");
    panel->Attach(frame(), panelForm, 1, showButtons);
    panel->Initialize();
  }

  toolkit::Frame& frame() { return host->control<toolkit::Frame>("fraLotBasic"); }
  QWidget& window() {
    // The panel hands its form back as a plain IUnknown, so the window is reached by asking that
    // object for IForm.
    auto form = com::query<toolkit::IForm>(panelForm);
    if (!form || !form->Window()) throw std::runtime_error("the panel handed back no window");
    return *form->Window();
  }
  template <class T>
  T& widget(const std::string& name) {
    // Found by object name and type together, so a control of the right name but another class
    // counts as missing.
    auto* found = window().findChild<T*>(QString::fromStdString(name));
    if (!found) throw std::runtime_error("no control " + name + " on the panel");
    return *found;
  }

  // label -> value of every field row.
  std::vector<std::pair<std::string, std::string>> fields() {
    std::vector<std::pair<std::string, std::string>> shown;
    // Rows are numbered from 0 without gaps, so the first missing label or text box ends the list.
    // The length of the result is therefore the number of rows built, and it is empty if there are
    // none.
    for (int i = 0;; ++i) {
      auto* label = window().findChild<toolkit::Label*>(QString("lblField%1").arg(i));
      auto* value = window().findChild<toolkit::TextBox*>(QString("txtField%1").arg(i));
      if (!label || !value) return shown;
      shown.emplace_back(label->Caption(), value->Text());
    }
  }
  std::vector<std::pair<std::string, std::string>> fieldsOf(const std::vector<std::string>& values) {
    const std::vector<std::string> names{"PRODUCT", "QUANTITY", "STATUS", "STEPNAME"};
    std::vector<std::pair<std::string, std::string>> expected;
    // at() throws if a test passes fewer than four values, instead of comparing against a short
    // list.
    for (std::size_t i = 0; i < names.size(); ++i) expected.emplace_back(names[i], values.at(i));
    return expected;
  }

  std::string entry() { return widget<toolkit::TextBox>("txtItemName").Text(); }
  // The list index counts from 0 and the item kind from 1, so the first entry is kind 1; request()
  // makes the reverse step.
  int entryKind() { return widget<toolkit::ComboBox>("cboItemKind").ListIndex() + 1; }

  enum class Confirm { Enter, Button };
  // What the operator does: picks the kind, types the id over the entry, confirms it.
  void request(const std::string& id, int kind, Confirm confirm = Confirm::Enter) {
    widget<toolkit::ComboBox>("cboItemKind").SetListIndex(kind - 1);
    auto& box = widget<toolkit::TextBox>("txtItemName");
    auto* line = qobject_cast<QLineEdit*>(box.editor());
    // Selecting everything first makes the typed keys replace the old id instead of being added to
    // it.
    line->selectAll();
    QTest::keyClicks(line, QString::fromStdString(id));
    if (confirm == Confirm::Enter)
      QTest::keyClick(line, Qt::Key_Return);
    else
      QTest::mouseClick(&widget<toolkit::CommandButton>("cmdLoadItem"), Qt::LeftButton);
  }
  void reloadOnChange(Recorder& subscriber) {
    // Does what a real dialog does on an accepted change: the panel only announces the new id, and
    // the subscriber loads it.
    subscriber.onItemChanged = [this](const std::string& name, std::int32_t, bool&) {
      panel->LoadItem(name, site.database());
    };
  }

  SiteDatabase site;
  com::Ref<TestForm> host = makePanelHost();
  com::Ref<host::BasicInfo> panel = meslib::createBasicInfo();
  com::Ref<com::IUnknown> panelForm;
  // Declared ahead of the two recorders, which refer to it, so it is built before them and
  // destroyed after them.
  std::vector<std::string> journal;
  // The two subscribers of the cancel-scrap dialog: the rule, and the dialog itself.
  Recorder rule{"rule", journal};
  Recorder dialog{"dialog", journal};
};

TEST_F(PanelTest, ShowsTheConfiguredColumnsOfTheLoadedLot) {
  attach();
  const Lot a = lot(0);
  // The result tells whether a row was found: true here, false for an unknown id.
  EXPECT_EQ(panel->LoadItem(a.id, site.database()), ado::Variant(true));
  EXPECT_EQ(fields(), fieldsOf(a.values));
  EXPECT_EQ(entry(), a.id);
  EXPECT_EQ(entryKind(), 1);
  // Built into the frame, filling it.
  EXPECT_EQ(window().parentWidget(), &frame());
  // The window's geometry is relative to its parent, so equality with the frame's rect means it
  // starts at the frame's corner and covers it fully.
  EXPECT_EQ(window().geometry(), frame().rect());
}

TEST_F(PanelTest, FieldsAreEmptyForAnIdWithoutRowAndAfterInitialize) {
  attach();
  const Lot a = lot(0);
  panel->LoadItem(a.id, site.database());
  // An id without a row is no failure. The values are cleared so that the old lot's data cannot be
  // taken for the new one's, while the labels and the requested id stay.
  EXPECT_EQ(panel->LoadItem("NO-SUCH-LOT", site.database()), ado::Variant(false));
  EXPECT_EQ(fields(), fieldsOf({"", "", "", ""}));
  EXPECT_EQ(entry(), "NO-SUCH-LOT");

  panel->LoadItem(a.id, site.database());
  // Initialize also clears the entry, which a load without a result does not.
  panel->Initialize();
  EXPECT_EQ(fields(), fieldsOf({"", "", "", ""}));
  EXPECT_EQ(entry(), "");
}

TEST_F(PanelTest, ConfirmedEntryRaisesItemChangedToEverySubscriberInOrder) {
  struct Case {
    const char* what;
    std::string typed;
    int kind;
    Confirm confirm;
    std::string name;
  };
  const std::string b = lot(1).id;
  // Between them the cases cover both kinds and both ways to confirm. No item is loaded
  // beforehand, and ITEM-7 need not exist, because raising the event does not look anything up.
  const std::vector<Case> cases{
      {"lot, Enter", b, 1, Confirm::Enter, b},
      {"item, load button", "ITEM-7", 2, Confirm::Button, "ITEM-7"},
      {"blanks around the id are dropped", "  " + b + " ", 1, Confirm::Enter, b},
  };
  attach();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one panel, so the lines of the previous round have to go before the next
    // comparison.
    journal.clear();
    request(c.typed, c.kind, c.confirm);
    const std::string event = " ItemChanged " + c.name + " " + std::to_string(c.kind) + " accept";
    EXPECT_EQ(journal, (std::vector<std::string>{"rule" + event, "dialog" + event}));
  }
}

TEST_F(PanelTest, AnEmptyEntryAsksNobody) {
  attach();
  const Lot a = lot(0);
  panel->LoadItem(a.id, site.database());
  // Blanks only count as empty. Kind 2 was picked and the id overtyped, so the checks below also
  // prove that the panel puts both back to the loaded item.
  request("   ", 2);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(entry(), a.id);
  EXPECT_EQ(entryKind(), 1);
}

TEST_F(PanelTest, ARefusedChangeKeepsTheOldItem) {
  attach();
  const Lot a = lot(0);
  const Lot b = lot(1);
  panel->LoadItem(a.id, site.database());
  // The rule refuses; the dialog, connected after it, sees the refusal.
  rule.onItemChanged = [](const std::string&, std::int32_t, bool& Accept) { Accept = false; };
  request(b.id, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"rule ItemChanged " + b.id + " 2 accept",
                                               "dialog ItemChanged " + b.id + " 2 refused"}));
  EXPECT_EQ(fields(), fieldsOf(a.values));
  // The typed id and the picked kind are both taken back, not just the field values.
  EXPECT_EQ(entry(), a.id);
  EXPECT_EQ(entryKind(), 1);
}

TEST_F(PanelTest, AnAcceptedChangeIsShownWhenTheSubscriberReloads) {
  attach();
  const Lot a = lot(0);
  const Lot b = lot(1);
  panel->LoadItem(a.id, site.database());
  reloadOnChange(rule);
  request(b.id, 1);
  EXPECT_EQ(fields(), fieldsOf(b.values));
  EXPECT_EQ(entry(), b.id);

  // Accepted by everyone but reloaded by no one: the panel itself changes nothing.
  rule.onItemChanged = nullptr;
  request(a.id, 1);
  EXPECT_EQ(fields(), fieldsOf(b.values));
}

TEST_F(PanelTest, ADisconnectedSubscriberReceivesNothing) {
  attach();
  // Only the rule is cut off; the dialog has to go on receiving both kinds of event.
  rule.source = nullptr;
  request("ITEM-7", 2);
  QTest::mouseClick(&widget<toolkit::CommandButton>("cmdParameter"), Qt::LeftButton);
  EXPECT_EQ(journal, (std::vector<std::string>{"dialog ItemChanged ITEM-7 2 accept",
                                               "dialog ParameterButtonClicked"}));
}

TEST_F(PanelTest, TheTwoButtonsRaiseTheirEvents) {
  attach();
  QTest::mouseClick(&widget<toolkit::CommandButton>("cmdParameter"), Qt::LeftButton);
  QTest::mouseClick(&widget<toolkit::CommandButton>("cmdProperty"), Qt::LeftButton);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"rule ParameterButtonClicked", "dialog ParameterButtonClicked",
                                      "rule PropertyButtonClicked", "dialog PropertyButtonClicked"}));
}

TEST_F(PanelTest, AttachFlagFalseHidesTheButtons) {
  attach(false);
  // isVisibleTo asks whether the button would show if the panel's window did, so the check does
  // not depend on the host being on screen.
  EXPECT_FALSE(widget<toolkit::CommandButton>("cmdParameter").isVisibleTo(&window()));
  EXPECT_FALSE(widget<toolkit::CommandButton>("cmdProperty").isVisibleTo(&window()));
  // The flag covers only the parameter and property buttons; the load button belongs to the entry
  // and stays.
  EXPECT_TRUE(widget<toolkit::CommandButton>("cmdLoadItem").isVisibleTo(&window()));
}

TEST_F(PanelTest, AttachRefusesAModeItDoesNotKnow) {
  // attach() cannot be used here because it passes mode 1, so the settings are made by hand and
  // the mode is the only thing wrong.
  panel->Configure("LOTBROWSER", Columns, "LOTID");
  try {
    panel->Attach(frame(), panelForm, 3, true);
    FAIL() << "mode 3 was accepted";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), com::failures::InvalidArgument);
  }
  // A refused Attach leaves the caller's form reference empty, so no half-built panel can be
  // picked up from it.
  EXPECT_TRUE(panelForm.isNothing());
}

TEST_F(PanelTest, AFailingSubscriberNeitherUnwindsIntoQtNorChangesTheItem) {
  std::vector<std::string> reported;
  // Qt does not support exceptions passing through its event handling, so a failure raised in a
  // subscriber has to be caught on the way and end up in this reporter.
  toolkit::setFailureReporter([&](const std::string& what) { reported.push_back(what); });
  attach();
  const Lot a = lot(0);
  panel->LoadItem(a.id, site.database());
  rule.onItemChanged = [](const std::string&, std::int32_t, bool&) { com::raise(5, "subscriber broke"); };
  request(lot(1).id, 1);
  // Exactly one report for one failure; the item shown stays the old one, as after a refusal.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("subscriber broke"), std::string::npos);
  EXPECT_EQ(entry(), a.id);
  EXPECT_EQ(fields(), fieldsOf(a.values));
}

TEST_F(PanelTest, ASubscriberMayLetGoOfThePanelWhileItIsRaised) {
  attach();
  // Drops the test's references to the panel and its form while the panel is still raising the
  // event that called this hook, so the panel has to stay alive until its own call has returned.
  rule.onItemChanged = [this](const std::string&, std::int32_t, bool& Accept) {
    Accept = false;
    rule.source = nullptr;
    dialog.source = nullptr;
    panelForm = nullptr;
    panel = nullptr;
  };
  request("ITEM-7", 2);
  EXPECT_TRUE(panel.isNothing());
  // The dialog was disconnected before its turn came, so it gets no line even though the raise had
  // already begun.
  EXPECT_EQ(journal, (std::vector<std::string>{"rule ItemChanged ITEM-7 2 accept"}));
}

// Whoever tracks the panel's widgets (Qt's accessibility cache among them) hears of their end; a
// panel that cut every connection of its widgets would leave such entries behind for good.
TEST_F(PanelTest, ThePanelsWidgetsAnnounceTheirEndWhenItIsReleased) {
  attach();
  QStringList ended;
  QStringList watched;
  for (QWidget* w : frame().findChildren<QWidget*>()) {
    if (w->objectName().isEmpty()) continue;
    watched << w->objectName();
    // The name is copied into the lambda because destroyed is emitted while the widget is being
    // taken apart.
    QObject::connect(w, &QObject::destroyed, [&ended, name = w->objectName()] { ended << name; });
  }
  ASSERT_TRUE(watched.contains("txtItemName") && watched.contains("cmdLoadItem"));
  rule.source = nullptr;
  dialog.source = nullptr;
  panelForm = nullptr;
  panel = nullptr;
  // Widgets released with deleteLater go only when their deferred delete event is handled; sending
  // those events here does so without running an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The order in which the widgets go does not matter. Sorted lists still show a widget that never
  // announced its end, or did so twice.
  ended.sort();
  watched.sort();
  EXPECT_EQ(ended, watched);
}

TEST_F(PanelTest, SettingsThatAreNoPlainIdentifiersAreRefused) {
  struct Case {
    std::string table, columns, itemColumn;
    std::string refused;  // what the failure names
  };
  const std::vector<Case> cases{
      {"LOTBROWSER; DROP TABLE LOTBROWSER", Columns, "LOTID", "LOTBROWSER; DROP TABLE LOTBROWSER"},
      {"LOTBROWSER L", Columns, "LOTID", "LOTBROWSER L"},
      {"", Columns, "LOTID", "table"},
      {"LOTBROWSER", "PRODUCT,(SELECT 1)", "LOTID", "(SELECT 1)"},
      {"LOTBROWSER", "PRODUCT,,STATUS", "LOTID", "PRODUCT,,STATUS"},
      {"LOTBROWSER", "PRODUCT -- ", "LOTID", "PRODUCT --"},
      {"LOTBROWSER", "", "LOTID", "column"},
      {"LOTBROWSER", Columns, "LOTID = LOTID OR 1", "LOTID = LOTID OR 1"},
      {"LOTBROWSER", Columns, "1LOTID", "1LOTID"},
  };
  // A good lot is loaded first, so every refused load has something to leave untouched.
  attach();
  const Lot a = lot(0);
  panel->LoadItem(a.id, site.database());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + " | " + c.columns + " | " + c.itemColumn);
    // Configure stands outside the try block: it takes the settings without complaint, and the
    // check comes when LoadItem uses them.
    panel->Configure(c.table, c.columns, c.itemColumn);
    try {
      panel->LoadItem(lot(1).id, site.database());
      ADD_FAILURE() << "accepted";
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), com::failures::InvalidArgument);
      EXPECT_NE(failure.description().find(c.refused), std::string::npos) << failure.description();
    }
    // The refused load asked for the second lot, so the first lot's values show that the check
    // came before any field was changed.
    EXPECT_EQ(fields(), fieldsOf(a.values));
  }
}

TEST_F(PanelTest, TheColumnListIsBoundedByWhatATableCanHold) {
  // list(3) gives PRODUCT,PRODUCT,PRODUCT. Repeating one real column makes a list of any length
  // that the table can answer.
  const auto list = [](std::size_t n) {
    std::string names = "PRODUCT";
    for (std::size_t i = 1; i < n; ++i) names += ",PRODUCT";
    return names;
  };
  attach();
  const Lot a = lot(0);
  panel->Configure("LOTBROWSER", list(1000), "LOTID");
  EXPECT_EQ(panel->LoadItem(a.id, site.database()), ado::Variant(true));
  // The panel was attached with four columns, so LoadItem has to rebuild its rows for the new
  // list, and a repeated name gets a row each time.
  EXPECT_EQ(fields().size(), 1000u);
  // The first length over the limit, and one so long that building its fields or even the
  // statement would be felt.
  for (std::size_t n : {1001, 170000}) {
    SCOPED_TRACE(n);
    panel->Configure("LOTBROWSER", list(n), "LOTID");
    try {
      panel->LoadItem(a.id, site.database());
      ADD_FAILURE() << "accepted";
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), com::failures::InvalidArgument);
      EXPECT_EQ(failure.description(), "BasicInfo: the column list names " + std::to_string(n) +
                                           " columns; the panel shows at most 1000");
    }
    // Attaching with such a list builds no fields at all.
    panel->Attach(frame(), panelForm, 1, true);
    // Attach does not raise for the oversized list, and the rows of the earlier list are gone as
    // well.
    EXPECT_TRUE(fields().empty());
  }
}

TEST_F(PanelTest, SoundSettingsMayHaveBlanksAndAnOwner) {
  attach();
  const Lot a = lot(0);
  // The table's owner as each engine names the site's own: SQLite's main database, the server's schema.
  const std::string owner = test_support::SiteDatabaseFile::onPostgresql() ? "public" : "main";
  panel->Configure(owner + ".LOTBROWSER", " PRODUCT , QUANTITY,STATUS ,STEPNAME ", "LOTID");
  EXPECT_EQ(panel->LoadItem(a.id, site.database()), ado::Variant(true));
  EXPECT_EQ(fields(), fieldsOf(a.values));
}

TEST_F(PanelTest, TheIdIsBoundNotWrittenIntoTheStatement) {
  // The doubled apostrophe is how an SQL literal writes one, so the stored id is O'BRIEN-01.
  site.execute(
      "CREATE TABLE PANEL_ITEM (ITEM_ID TEXT, ITEM_NAME TEXT);"
      "INSERT INTO PANEL_ITEM VALUES ('O''BRIEN-01', 'apostrophe'), ('PLAIN-01', 'plain');");
  panel->Configure("PANEL_ITEM", "ITEM_NAME", "ITEM_ID");
  panel->Attach(frame(), panelForm, 2, true);
  using Shown = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(panel->LoadItem("O'BRIEN-01", site.database()), ado::Variant(true));
  EXPECT_EQ(fields(), (Shown{{"ITEM_NAME", "apostrophe"}}));
  // Written into the statement, this id would turn the condition into ITEM_ID = 'x' OR '1'='1' and
  // find both rows. Bound as a value it is just an id that no row has.
  EXPECT_EQ(panel->LoadItem("x' OR '1'='1", site.database()), ado::Variant(false));
  EXPECT_EQ(fields(), (Shown{{"ITEM_NAME", ""}}));
}

TEST_F(PanelTest, AFailingQueryKeepsTheOldItem) {
  attach();
  const Lot a = lot(0);
  panel->LoadItem(a.id, site.database());
  panel->Configure("NO_SUCH_TABLE", Columns, "LOTID");
  // The table name is a plain identifier and passes the check, so the failure comes from the
  // database, after the statement was sent but before any field was touched.
  EXPECT_THROW(panel->LoadItem(lot(1).id, site.database()), com::Failure);
  EXPECT_EQ(fields(), fieldsOf(a.values));
  EXPECT_EQ(entry(), a.id);

  // An empty reference in place of the database: this has to raise ObjectNotSet, again without
  // clearing the fields.
  com::Ref<host::MesDatabase> nothing;
  panel->Configure("LOTBROWSER", Columns, "LOTID");
  try {
    panel->LoadItem(lot(1).id, nothing);
    ADD_FAILURE() << "loaded without a database";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), com::failures::ObjectNotSet);
  }
  EXPECT_EQ(fields(), fieldsOf(a.values));
}

TEST_F(PanelTest, APanelWhoseWindowIsGoneRaisesObjectNotSet) {
  attach();
  // Unloading the host takes the window away while the test still holds the panel and its form.
  host->Unload();
  try {
    panel->LoadItem(lot(0).id, site.database());
    FAIL() << "loaded into a window that is gone";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), com::failures::ObjectNotSet);
  }
  // Initialize without a window has to pass quietly, unlike LoadItem, which raises because it has
  // nowhere to show the item.
  panel->Initialize();
  // The form object outlives its window and then answers with null, which is the case window() in
  // the fixture guards against.
  EXPECT_EQ(com::query<toolkit::IForm>(panelForm)->Window(), nullptr);
}

}  // namespace
}  // namespace panel_test
