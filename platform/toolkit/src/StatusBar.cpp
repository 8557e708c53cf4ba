/*
 * Shows a row of framed labels, each holding either caller-supplied text or the current date or
 * time. Changes to a panel, to the collection or to the bar's size all go through relayout, which
 * sets a pending flag and posts one layout event. The widths are then worked out in placePanels,
 * run by that event or by the show event, whichever comes first. While a date or time panel
 * exists, tick refreshes its label and re-arms a one-shot timer.
 */
#include "toolkit/StatusBar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "com/Failure.h"
#include "toolkit/Control.h"
#include "toolkit/Twips.h"

namespace toolkit {

namespace {

constexpr std::int32_t IndexOutOfBounds = 35600;
constexpr std::int32_t ElementNotFound = 35601;
constexpr std::int32_t KeyNotUnique = 35602;
constexpr std::int32_t InvalidPropertyValue = 380;
constexpr int PanelPadding = 4;  // pixels left and right of a panel's text

QString clockText(std::int32_t style) {
  const QDateTime now = QDateTime::currentDateTime();
  if (style == PanelStyle::Date) return now.toString(QStringLiteral("yyyy/MM/dd"));
  if (style == PanelStyle::Time) return now.toString(QStringLiteral("HH:mm:ss"));
  return {};
}

}  // namespace

// ---- StatusPanel

std::string StatusPanel::Text() const {
  // A date or time panel reports what its label shows, which is as old as the last tick, and not
  // the stored text.
  if (m_style == PanelStyle::Text) return m_text;
  return static_cast<QLabel*>(m_widget)->text().toStdString();
}

void StatusPanel::SetText(const std::string& text) {
  // The text is stored for every style, but a date or time panel never displays it.
  m_text = text;
  if (m_style == PanelStyle::Text) static_cast<QLabel*>(m_widget)->setText(QString::fromStdString(text));
  m_bar.relayout();
}

void StatusPanel::SetAutoSize(std::int32_t rule) {
  if (rule < NoAutoSize || rule > Contents) com::raise(InvalidPropertyValue, "Invalid property value");
  m_autoSize = rule;
  m_bar.relayout();
}

void StatusPanel::SetMinWidth(std::int32_t twips) {
  if (twips < 0) com::raise(InvalidPropertyValue, "Invalid property value");
  m_minWidthTwips = twips;
  m_bar.relayout();
}

// ---- StatusPanels

void StatusPanels::Clear() {
  // The labels are children of the bar and the panel keeps only a raw pointer, so they are deleted
  // here before the panels go. References obtained from Add or Item are dead afterwards.
  for (auto& panel : m_panels) delete panel->m_widget;
  m_panels.clear();
  m_bar.relayout();
}

StatusPanel& StatusPanels::Add(std::optional<std::int32_t> index, std::optional<std::string> key,
                               std::optional<std::string> text, std::optional<std::int32_t> style) {
  // Positions count from 1 and an omitted index appends: with 3 panels, at becomes 4 and the
  // insertion point is begin() + 3. All arguments are checked before anything is created, so a
  // rejected call leaves the collection unchanged.
  const std::int32_t at = index.value_or(Count() + 1);
  if (at < 1 || at > Count() + 1) com::raise(IndexOutOfBounds, "Index out of bounds");
  const std::string newKey = key.value_or(std::string());
  // Empty keys skip the duplicate check, so several panels can go without a key.
  if (!newKey.empty())
    for (const auto& panel : m_panels)
      if (panel->m_key == newKey) com::raise(KeyNotUnique, "Key is not unique in collection");
  const std::int32_t newStyle = style.value_or(PanelStyle::Text);
  if (newStyle != PanelStyle::Text && newStyle != PanelStyle::Time && newStyle != PanelStyle::Date)
    com::raise(InvalidPropertyValue, "Invalid property value");

  auto panel = std::unique_ptr<StatusPanel>(new StatusPanel(m_bar));
  panel->m_key = newKey;
  panel->m_text = text.value_or(std::string());
  panel->m_style = newStyle;
  auto* label = new QLabel(&m_bar);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setContentsMargins(PanelPadding, 0, PanelPadding, 0);
  label->setIndent(0);                  // a framed label would indent its text on the left only
  label->setTextFormat(Qt::PlainText);  // a user or environment name is shown as it is, never as markup
  label->setText(newStyle == PanelStyle::Text ? QString::fromStdString(panel->m_text) : clockText(newStyle));
  label->setVisible(true);
  panel->m_widget = label;
  // Moving the unique_ptr into the vector does not move the panel itself, so this reference
  // outlives later insertions.
  StatusPanel& added = *panel;
  m_panels.insert(m_panels.begin() + (at - 1), std::move(panel));
  // Must follow the insertion: tick looks through the collection and starts the timer only if it
  // finds a date or time panel.
  if (newStyle != PanelStyle::Text) m_bar.tick();
  m_bar.relayout();
  return added;
}

std::int32_t StatusPanels::Count() const {
  return static_cast<std::int32_t>(m_panels.size());
}

StatusPanel& StatusPanels::Item(std::int32_t index) {
  if (index < 1 || index > Count()) com::raise(IndexOutOfBounds, "Index out of bounds");
  return *m_panels[index - 1];
}

StatusPanel& StatusPanels::Item(const std::string& key) {
  for (auto& panel : m_panels)
    if (!key.empty() && panel->m_key == key) return *panel;
  com::raise(ElementNotFound, "Element not found");
}

// ---- StatusBar

StatusBar::StatusBar(QWidget* parent, const std::string& name) : QWidget(parent), m_panels(*this) {
  identify(*this, name);
  m_clock = new QTimer(this);
  m_clock->setSingleShot(true);
  connect(m_clock, &QTimer::timeout, this, &StatusBar::tick);
}

StatusBar::~StatusBar() = default;

bool StatusBar::event(QEvent* event) {
  // Without a pending placement, as when showEvent has already done the work, the event goes
  // straight to the base class.
  if (event->type() == QEvent::LayoutRequest && m_placementPending) placePanels();
  return QWidget::event(event);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void StatusBar::showEvent(QShowEvent* event) {
  // Placed before the window first paints, whatever the event loop still holds.
  if (m_placementPending) placePanels();
  QWidget::showEvent(event);
}

void StatusBar::tick() {
  bool clocks = false;
  for (auto& panel : m_panels.m_panels) {
    if (panel->m_style == PanelStyle::Text) continue;
    clocks = true;
    static_cast<QLabel*>(panel->m_widget)->setText(clockText(panel->m_style));
  }
  if (!clocks) {
    m_clock->stop();
    return;
  }
  const int msIntoSecond = QTime::currentTime().msec();
  // Aims 1 ms past the next full second: at 250 ms into a second the wait is 751 ms. Measuring
  // afresh on each tick keeps delays from adding up.
  m_clock->start(1000 - msIntoSecond + 1);
  relayout();
}

void StatusBar::relayout() {
  // A burst of property changes thus costs a single placement.
  if (m_placementPending) return;
  m_placementPending = true;
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void StatusBar::placePanels() {
  // Cleared before the empty check, otherwise relayout would never post again after running with
  // no panels.
  m_placementPending = false;
  auto& panels = m_panels.m_panels;
  if (panels.empty()) return;
  std::vector<int> widths(panels.size());
  int fixed = 0;
  int springs = 0;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const StatusPanel& panel = *panels[i];
    const auto* label = static_cast<QLabel*>(panel.m_widget);
    const int minimum = toPixels(panel.m_minWidthTwips);
    int width = minimum;
    if (panel.m_autoSize == StatusPanel::Contents) {
      const int contents =
          label->fontMetrics().horizontalAdvance(label->text()) + 2 * PanelPadding + 2 * label->frameWidth();
      width = std::max(minimum, contents);
    }
    widths[i] = width;
    if (panel.m_autoSize == StatusPanel::Spring) {
      ++springs;
    }
    // Springs add their minimum here too, so spare holds only the extra space.
    fixed += width;
  }
  // Springs share whatever the other panels leave, each keeping at least its minimum width.
  int spare = std::max(0, this->width() - fixed);
  for (std::size_t i = 0; i < panels.size() && springs > 0; ++i) {
    if (panels[i]->m_autoSize != StatusPanel::Spring) continue;
    // Dividing what remains by the springs that remain loses no pixel to rounding: 100 over 3
    // springs gives 33, 33 and 34.
    const int share = spare / springs;
    widths[i] += share;
    spare -= share;
    --springs;
  }
  int left = 0;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // When the fixed widths exceed the bar, nothing shrinks and the rightmost panels run past its
    // edge.
    panels[i]->m_widget->setGeometry(left, 0, widths[i], height());
    left += widths[i];
  }
}

}  // namespace toolkit
