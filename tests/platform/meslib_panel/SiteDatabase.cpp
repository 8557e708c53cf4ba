#include "SiteDatabase.h"

#include <stdexcept>

#include "meslib/MesLibrary.h"

namespace panel_test {

SiteDatabase::SiteDatabase() : m_sql(std::make_unique<test_support::SiteSql>(m_file.setting())) {
  m_file.use();
  m_database = meslib::createMesDatabase();
  m_database->SetLogFileName(m_file.logPath());
  std::string message;
  if (!m_database->Connect(message, false)) throw std::runtime_error("cannot connect: " + message);
}

SiteDatabase::~SiteDatabase() {
  m_database = nullptr;
}

}  // namespace panel_test
