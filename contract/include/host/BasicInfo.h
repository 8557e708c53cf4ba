// The lot information panel of the shared MES library.
#pragma once

#include <cstdint>
#include <string>

#include "ado/Variant.h"
#include "com/Events.h"
#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace toolkit {
class Frame;
}

namespace host {

// Events of the panel, raised to every connected subscriber in the order they connected.
struct BasicInfoEvents {
  // The operator asks for another item: BasicType 1 a lot, 2 an item of the second kind. A
  // subscriber refuses by setting Accept to false; the panel then keeps the old item.
  virtual void ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept) = 0;
  virtual void ParameterButtonClicked() = 0;
  virtual void PropertyButtonClicked() = 0;

 protected:
  ~BasicInfoEvents() = default;
};

struct BasicInfo : com::IUnknown, com::Connectable<BasicInfoEvents> {
  static constexpr com::Guid iid = com::Guid::of("{DA878443-C089-58CA-ABCD-77F1048F804D}");

  // Which table the panel reads, which of its columns it shows, and which column holds the item id.
  virtual void Configure(const std::string& table, const std::string& columns,
                         const std::string& itemColumn) = 0;
  // Builds the panel into container. The panel may leave an object in panelForm (re-captioned by
  // the caption translator with the rest of the dialog). mode and flag: 1 and true for a lot panel.
  virtual ado::Variant Attach(toolkit::Frame& container, com::Ref<com::IUnknown>& panelForm,
                              std::int32_t mode, bool flag) = 0;
  virtual void Initialize() = 0;
  // Shows the item with that id, read through database.
  virtual ado::Variant LoadItem(const std::string& itemId, com::Ref<MesDatabase>& database) = 0;
};

}  // namespace host
