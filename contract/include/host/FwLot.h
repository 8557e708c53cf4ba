// A lot held by the host.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwAttributes.h"
#include "host/FwComment.h"
#include "host/FwStepPosition.h"

namespace host {

struct FwLot : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{07C57D63-4555-5FAB-9E8E-7649EB7DFC44}");

  virtual std::string LotId() = 0;
  virtual std::string Status() = 0;
  virtual com::Ref<FwAttributes> Attributes() = 0;
  // Records one WIP history transaction under the rule name, user and group history key, carrying
  // the comment. Raises a failure when the host refuses it (the lot no longer exists, say).
  virtual void LogWipHistory(const std::string& ruleName, const std::string& user,
                             const std::string& groupHisKey, const com::Ref<FwComment>& comment) = 0;
  // Stores the attribute's value on the lot and records the change by user. triggerRules asks the
  // host to run the attribute's own rules as well; the cancel-scrap rule passes false.
  virtual void ModifyAttribute(const com::Ref<FwAttribute>& attribute, const std::string& user,
                               bool triggerRules) = 0;
  // Re-reads the lot from the host store so that its properties are current.
  virtual void Refresh() = 0;
  virtual com::Ref<FwStepPosition> StepPosition() = 0;
};

}  // namespace host
