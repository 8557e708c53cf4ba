// A status bar docked at the bottom of a form, with a Panels collection.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {

class StatusBar;

class StatusPanel {
 public:
  enum Style : std::int32_t { Text = 0, Time = 5, Date = 6 };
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
  std::int32_t m_style = Text;
  std::int32_t m_autoSize = NoAutoSize;
  std::int32_t m_minWidthTwips = 0;
  QWidget* m_widget = nullptr;
};

class StatusPanels {
 public:
  void Clear();
  // Adds a panel at index (from 1; omitted: at the end) with the optional key, text and style.
  StatusPanel& Add(std::optional<std::int32_t> index = {}, std::optional<std::string> key = {},
                   std::optional<std::string> text = {}, std::optional<std::int32_t> style = {});
  std::int32_t Count() const;
  StatusPanel& Item(std::int32_t index);  // from 1; outside raises 35600
  StatusPanel& Item(const std::string& key);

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

 private:
  friend class StatusPanel;
  friend class StatusPanels;
  void relayout();
  StatusPanels m_panels;
};

}  // namespace toolkit
