// The COM identity of the component: what the registry and the host know it by.
#pragma once

#include "com/Guid.h"
#include "com/IUnknown.h"

namespace rule {

inline constexpr const char* ProgId = "OV_CancelScrap.RuleInstance";
inline constexpr com::Guid ClsidRuleInstance = com::Guid::of("{5644354E-318D-4571-91CA-803889DDBD83}");
inline constexpr com::Guid LibidTypeLibrary = com::Guid::of("{5281803D-C53F-4B31-8CF1-671037AB2E24}");
inline constexpr const char* TypeLibraryVersion = "1.0";

}  // namespace rule

// The class's default interface: it has no members of its own.
struct _RuleInstance : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{B3AE0CBB-1CF0-4859-A13E-E20D92E20BA7}");
};
