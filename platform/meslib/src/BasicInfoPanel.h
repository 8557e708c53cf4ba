// BasicInfoPanel: the lot information panel of the shared MES library.
//
// The panel shows the configured columns of one row of the configured table as labelled read-only
// fields, and offers the operator an entry to switch to another lot or item, a parameter button and
// a property button. It raises its events to every connected subscriber, in the order they
// connected, on the UI thread.
//
// Ownership: the panel's widgets are children of the container frame it is attached to, so they go
// with the window; the panel only watches them (a panel whose window is gone raises failure 91).
// The panel object itself offers toolkit::IForm for its widgets: Attach hands it back so that the
// caption translator can re-caption the panel with the rest of the dialog.
//
// Attach's arguments: mode 1 makes a lot panel (title "LotBasic", entry starts on kind 1), mode 2 an
// item panel (title "ItemBasic", entry starts on kind 2); flag true shows the parameter and property
// buttons, false hides them. Attach returns true when the panel was built.
// LoadItem returns true when a row was found for the id, false when the fields are left empty.
//
// Controls (name: tag), for the caption files and the scripted operator: fraBasicInfo: LotBasic or
// ItemBasic; lblItemName: ItemName; cboItemKind: ItemKind (entries lot, item); txtItemName; cmdLoadItem:
// LoadItem; cmdParameter: Parameter; cmdProperty: Property; per shown column i lblField<i>:
// Field.<COLUMN> (caption: the column name) and the read-only txtField<i>. Enter in txtItemName or
// cmdLoadItem confirms the entry.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "com/ComObject.h"
#include "com/Events.h"
#include "host/BasicInfo.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/IForm.h"

namespace meslib {

class BasicInfoPanel final : public com::ComObject<host::BasicInfo, toolkit::IForm> {
 public:
  // Item kinds of the entry, as ItemChanged reports them.
  static constexpr std::int32_t LotKind = 1;
  static constexpr std::int32_t ItemKind = 2;

  BasicInfoPanel() = default;
  ~BasicInfoPanel() override;

  // host::BasicInfo
  void Configure(const std::string& table, const std::string& columns,
                 const std::string& itemColumn) override;
  ado::Variant Attach(toolkit::Frame& container, com::Ref<com::IUnknown>& panelForm, std::int32_t mode,
                      bool flag) override;
  void Initialize() override;
  ado::Variant LoadItem(const std::string& itemId, com::Ref<host::MesDatabase>& database) override;
  std::uint32_t Advise(host::BasicInfoEvents* sink) override;
  void Unadvise(std::uint32_t cookie) override;

  // toolkit::IForm: the panel's own frame, or nullptr while not attached.
  QWidget* Window() noexcept override;

  // The id of the item shown ("" when none).
  const std::string& ItemId() const noexcept { return m_itemId; }

 private:
  struct Field {
    toolkit::Control<toolkit::Label> label;
    toolkit::Control<toolkit::TextBox> value;
  };

  void buildWidgets(toolkit::Frame& container, std::int32_t mode, bool showButtons);
  void destroyWidgets() noexcept;
  // Rebuilds the field rows when the column list differs from the one shown.
  void ensureFields(const std::vector<std::string>& columns);
  void clearFields();
  void showEntry(const std::string& itemId, std::int32_t kind);
  // The operator confirmed the entry: asks the subscribers, restores the entry when refused.
  void confirmEntry();
  void raiseParameterButtonClicked();
  void raisePropertyButtonClicked();

  std::string m_table;
  std::string m_columns;
  std::string m_itemColumn;

  std::int32_t m_mode = LotKind;
  std::string m_itemId;                     // the item shown
  std::int32_t m_itemKind = LotKind;        // the entry's kind when it was shown
  std::vector<std::string> m_fieldColumns;  // the columns the field rows were built for

  QPointer<toolkit::Frame> m_root;
  QPointer<QWidget> m_fieldArea;
  toolkit::Control<toolkit::ComboBox> m_cboItemKind;
  toolkit::Control<toolkit::TextBox> m_txtItemName;
  toolkit::Control<toolkit::CommandButton> m_cmdLoadItem;
  toolkit::Control<toolkit::CommandButton> m_cmdParameter;
  toolkit::Control<toolkit::CommandButton> m_cmdProperty;
  std::vector<Field> m_fields;

  com::EventSinks<host::BasicInfoEvents> m_sinks;
};

}  // namespace meslib
