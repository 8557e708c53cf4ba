// HostComment: a comment for a WIP history transaction (host::FwComment). Also creatable by
// ProgID host::FwCommentProgId.
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwComment.h"

namespace meshost {

class HostComment final : public com::ComObject<host::FwComment> {
 public:
  // Always accepted.
  bool SetComment(const std::string& code, const std::string& description,
                  const std::string& comment) override;
  std::string Code() override { return m_code; }
  std::string Description() override { return m_description; }
  std::string Comment() override { return m_comment; }

 private:
  std::string m_code;
  std::string m_description;
  std::string m_comment;
};

}  // namespace meshost
