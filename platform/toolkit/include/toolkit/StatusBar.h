// A status bar docked at the bottom of a form, with a Panels collection.
//
// The form places the bar (at its bottom edge, with the geometry the form's layout gives); the bar
// lays its panels out left to right in the order of the collection. Widths: a panel that fits its
// contents (AutoSize 2) is as wide as its text, at least MinWidth; one that takes the remaining width
// (AutoSize 1) shares what the others leave, at least MinWidth; one without auto-size is MinWidth
// wide. MinWidth is in twips and starts at 1440. Date panels (style 6) show the local date as
// yyyy/MM/dd, time panels (style 5) the local time as HH:mm:ss; the bar keeps them current itself,
// refreshed at every full second. The bar owns its panels and their widgets. Like a Qt layout, the
// bar places its panels when the event loop next runs or when it is shown, whichever comes first,
// so that a form filling its panels one property at a time measures their texts once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;
class QResizeEvent;
class QShowEvent;
class QTimer;

namespace toolkit {

class StatusBar;

// Panel styles (a panel's Style()). Outside the panel class, whose Text() and Style() members
// would hide them.
namespace PanelStyle {
inline constexpr std::int32_t Text = 0;
inline constexpr std::int32_t Time = 5;
inline constexpr std::int32_t Date = 6;
}  // namespace PanelStyle

class StatusPanel {
 public:
  enum AutoSizeRule : std::int32_t { NoAutoSize = 0, Spring = 1, Contents = 2 };

  std::string Key() const { return m_key; }
  std::int32_t Style() const noexcept { return m_style; }
  std::string Text() const;  // for date and time panels, what the control shows now
  void SetText(const std::string& text);
  std::int32_t AutoSize() const noexcept { return m_autoSize; }
  void SetAutoSize(std::int32_t rule);
  std::int32_t MinWidth() const noexcept { return m_minWidthTwips; }  // twips
  void SetMinWidth(std::int32_t twips);

 private:
  friend class StatusBar;
  friend class StatusPanels;
  explicit StatusPanel(StatusBar& bar) : m_bar(bar) {}
  StatusBar& m_bar;
  std::string m_key;
  std::string m_text;
  std::int32_t m_style = PanelStyle::Text;
  std::int32_t m_autoSize = NoAutoSize;
  std::int32_t m_minWidthTwips = 1440;
  QWidget* m_widget = nullptr;
};

class StatusPanels {
 public:
  void Clear();
  // Adds a panel at index (from 1; omitted: at the end) with the optional key, text and style.
  // An index outside 1..Count+1 raises 35600, a key another panel has raises 35602, a style other
  // than text, time or date raises 380.
  StatusPanel& Add(std::optional<std::int32_t> index = {}, std::optional<std::string> key = {},
                   std::optional<std::string> text = {}, std::optional<std::int32_t> style = {});
  std::int32_t Count() const;
  StatusPanel& Item(std::int32_t index);      // from 1; outside raises 35600
  StatusPanel& Item(const std::string& key);  // no panel with that key raises 35601

 private:
  friend class StatusBar;
  explicit StatusPanels(StatusBar& bar) : m_bar(bar) {}
  StatusBar& m_bar;
  std::vector<std::unique_ptr<StatusPanel>> m_panels;
};

class StatusBar : public QWidget {
  Q_OBJECT
 public:
  StatusBar(QWidget* parent, const std::string& name);
  ~StatusBar() override;
  StatusPanels& Panels() { return m_panels; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class StatusPanel;
  friend class StatusPanels;
  void relayout();     // asks for the panels to be placed again
  void placePanels();  // places them now
  void tick();         // refreshes the date and time panels and waits for the next full second
  StatusPanels m_panels;
  QTimer* m_clock = nullptr;
  bool m_placementPending = false;
};

}  // namespace toolkit
