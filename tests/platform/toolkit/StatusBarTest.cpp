// The status bar's Panels collection, widths and the clock panels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QTest>

#include "RaisedFailure.h"
#include "TestForms.h"
#include "com/Failure.h"
#include "toolkit/Twips.h"

namespace toolkit::test {
namespace {

class StatusBarPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    form = com::make<MainForm>(FormStyle{.clientWidth = 11505, .clientHeight = 5520});
    form->Load();
    bar = form->stbMain.get();
  }
  // The panels' widths as they stand now, in pixels, left to right.
  std::vector<int> placedWidths() {
    std::vector<std::pair<int, int>> spans;  // left, width
    for (QLabel* l : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      spans.emplace_back(l->x(), l->width());
    std::sort(spans.begin(), spans.end());
    std::vector<int> widths;
    for (const auto& span : spans) widths.push_back(span.second);
    return widths;
  }
  // The panel's on-screen width, in pixels, once the bar has placed its panels.
  int widthOf(std::int32_t index) {
    QCoreApplication::sendPostedEvents(bar, QEvent::LayoutRequest);
    return placedWidths().at(index - 1);
  }
  com::Ref<MainForm> form;
  StatusBar* bar = nullptr;
};

TEST_F(StatusBarPanels, AddKeepsOrderAndKeys) {
  StatusPanels& panels = bar->Panels();
  panels.Add({}, "first", "one");
  panels.Add({}, "third", "three");
  panels.Add(2, "second", "two");  // inserted between the two
  panels.Add();                    // no key, no text
  ASSERT_EQ(panels.Count(), 4);
  EXPECT_EQ(panels.Item(1).Key(), "first");
  EXPECT_EQ(panels.Item(2).Text(), "two");
  EXPECT_EQ(panels.Item(3).Key(), "third");
  EXPECT_EQ(panels.Item(4).Key(), "");
  EXPECT_EQ(panels.Item("third").Text(), "three");
  EXPECT_EQ(panels.Item(1).Style(), PanelStyle::Text);

  EXPECT_EQ(test_support::failureNumber([&] { panels.Item(0); }), 35600);
  EXPECT_EQ(test_support::failureNumber([&] { panels.Item(5); }), 35600);
  EXPECT_EQ(test_support::failureNumber([&] { panels.Item("missing"); }), 35601);
  EXPECT_EQ(test_support::failureNumber([&] { panels.Add({}, "first"); }), 35602);
  EXPECT_EQ(test_support::failureNumber([&] { panels.Add(7); }), 35600);
  EXPECT_EQ(test_support::failureNumber([&] { panels.Add({}, {}, {}, 3); }), 380);
  EXPECT_EQ(panels.Count(), 4) << "a refused Add adds nothing";

  panels.Clear();
  EXPECT_EQ(panels.Count(), 0);
  EXPECT_TRUE(bar->findChildren<QLabel*>().isEmpty()) << "cleared panels leave no widgets behind";
}

TEST_F(StatusBarPanels, WidthsFollowAutoSizeAndMinWidth) {
  ASSERT_EQ(bar->width(), toPixels(11505));
  StatusPanels& panels = bar->Panels();
  StatusPanel& fits = panels.Add({}, "fits", "Env:TEST");
  fits.SetAutoSize(StatusPanel::Contents);
  fits.SetMinWidth(10);
  StatusPanel& tiny = panels.Add({}, "tiny", "x");
  tiny.SetAutoSize(StatusPanel::Contents);
  tiny.SetMinWidth(1500);  // 100 px, more than the text needs
  StatusPanel& fixed = panels.Add({}, "fixed", "a fixed panel");
  EXPECT_EQ(fixed.MinWidth(), 1440) << "the default minimum width";
  StatusPanel& rest = panels.Add({}, "rest", "Provider");
  rest.SetAutoSize(StatusPanel::Spring);

  const auto* fitsLabel = bar->findChildren<QLabel*>().at(0);
  const int textWidth = fitsLabel->fontMetrics().horizontalAdvance(QStringLiteral("Env:TEST"));
  EXPECT_GT(widthOf(1), textWidth);
  EXPECT_LT(widthOf(1), textWidth + 20);
  EXPECT_EQ(widthOf(2), 100);
  EXPECT_EQ(widthOf(3), 96);
  EXPECT_EQ(widthOf(1) + widthOf(2) + widthOf(3) + widthOf(4), bar->width()) << "the spring takes the rest";

  const int before = widthOf(1);
  fits.SetText("Env:UnKnow and more");
  EXPECT_GT(widthOf(1), before) << "a contents panel follows its text";
  EXPECT_EQ(widthOf(1) + widthOf(2) + widthOf(3) + widthOf(4), bar->width());
}

// Panels filled while the form is hidden are placed when it shows, before anything paints, even
// if the event loop has not run since.
TEST_F(StatusBarPanels, PanelsFilledWhileHiddenArePlacedWhenTheFormShows) {
  StatusPanels& panels = bar->Panels();
  StatusPanel& fits = panels.Add({}, "fits", "Env:TEST");
  fits.SetAutoSize(StatusPanel::Contents);
  fits.SetMinWidth(10);
  panels.Add({}, "rest", "Provider").SetAutoSize(StatusPanel::Spring);
  form->Window()->show();
  const std::vector<int> widths = placedWidths();  // no event loop run since the panels were filled
  form->Window()->hide();
  ASSERT_EQ(widths.size(), 2u);
  const int textWidth = bar->fontMetrics().horizontalAdvance(QStringLiteral("Env:TEST"));
  EXPECT_GT(widths[0], textWidth);
  EXPECT_LT(widths[0], textWidth + 20);
  EXPECT_EQ(widths[0] + widths[1], bar->width()) << "the spring takes the rest";
}

// A name from the host or the database is shown as typed: markup in it is text, not formatting.
TEST_F(StatusBarPanels, TextPanelsShowMarkupAsPlainText) {
  StatusPanels& panels = bar->Panels();
  StatusPanel& user = panels.Add({}, "user", "User:<b>eng</b>");
  user.SetAutoSize(StatusPanel::Contents);
  StatusPanel& env = panels.Add({}, "env", "Env:TEST");
  env.SetAutoSize(StatusPanel::Contents);
  env.SetText("<i>Env</i>&amp;");
  const auto labels = bar->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  for (const auto& [label, text] : {std::pair{labels.at(0), QStringLiteral("User:<b>eng</b>")},
                                    std::pair{labels.at(1), QStringLiteral("<i>Env</i>&amp;")}}) {
    // Rendered as markup, the tags would take no room and "&amp;" would be one character.
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text)) << text.toStdString();
  }
}

TEST_F(StatusBarPanels, DateAndTimePanelsShowTheCurrentDateAndTime) {
  StatusPanels& panels = bar->Panels();
  const QDateTime before = QDateTime::currentDateTime();
  StatusPanel& date = panels.Add({}, {}, {}, PanelStyle::Date);
  StatusPanel& time = panels.Add({}, {}, {}, PanelStyle::Time);
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(date.Style(), 6);
  EXPECT_EQ(time.Style(), 5);

  const QString shownDate = QString::fromStdString(date.Text());
  EXPECT_TRUE(shownDate == before.toString("yyyy/MM/dd") || shownDate == after.toString("yyyy/MM/dd"))
      << shownDate.toStdString();
  const QTime shownTime = QTime::fromString(QString::fromStdString(time.Text()), "HH:mm:ss");
  ASSERT_TRUE(shownTime.isValid()) << time.Text();
  EXPECT_GE(shownTime, before.time().addMSecs(-before.time().msec()));
  EXPECT_LE(shownTime, after.time());

  // The bar keeps the clock going by itself; the code never sets it.
  const std::string first = time.Text();
  EXPECT_TRUE(QTest::qWaitFor([&] { return time.Text() != first; }, 2500)) << "the time panel stood still";
  time.SetText("ignored");
  EXPECT_NE(time.Text(), "ignored") << "a time panel shows the time, not a text";
}

}  // namespace
}  // namespace toolkit::test
