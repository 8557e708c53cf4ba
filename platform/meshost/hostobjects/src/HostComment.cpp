#include "hostobjects/HostComment.h"

namespace meshost {

bool HostComment::SetComment(const std::string& code, const std::string& description,
                             const std::string& comment) {
  m_code = code;
  m_description = description;
  m_comment = comment;
  return true;
}

}  // namespace meshost
