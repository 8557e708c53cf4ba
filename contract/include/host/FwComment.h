// A host comment carried by a WIP history transaction.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

// ProgID under which the host registers its comment class, for creating one directly.
inline constexpr const char* FwCommentProgId = "MesHost.FwComment";

struct FwComment : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{CD533DA5-02E9-5187-9C83-C0787E134BB7}");

  // Fills the comment; the returned flag says whether it was accepted.
  virtual bool SetComment(const std::string& code, const std::string& description,
                          const std::string& comment) = 0;
  virtual std::string Code() = 0;
  virtual std::string Description() = 0;
  virtual std::string Comment() = 0;
};

}  // namespace host
