#include "hostobjects/IniFile.h"

#include <iostream>

#include "com/Failure.h"
#include "com/IniText.h"

namespace meshost {

struct IniFile::Data {
  com::IniText ini;
};

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)), m_data(std::make_unique<Data>()) {
  try {
    m_data->ini = com::IniText::read(m_path);
  } catch (const com::Failure& failure) {
    com::raise(failure.number(), "INI file " + failure.description());
  }
}

IniFile::~IniFile() = default;

com::Ref<IniFile> IniFile::open(const std::filesystem::path& path) {
  return com::make<IniFile>(path);
}

std::string IniFile::RootPath() {
  return ReadValue("Host", "RootPath");
}

std::string IniFile::Environment() {
  return ReadValue("Host", "Environment");
}

std::string IniFile::ReadValue(const std::string& section, const std::string& key) {
  return value(section, key).value_or(std::string());
}

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const {
  return m_data->ini.value(section, key);
}

bool IniFile::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  // Only the key's line changes; memory follows the file once it is saved.
  try {
    com::IniText changed(m_data->ini.withValue(section, key, value));
    com::writeFileAtomically(m_path, changed.text());
    m_data->ini = std::move(changed);
    return true;
  } catch (const com::Failure& failure) {
    reportFailure("INI file " + m_path.string() + " not saved (" + section + "/" + key +
                  "): " + failure.description());
    return false;
  }
}

void IniFile::reportFailure(const std::string& text) const {
  if (m_failureSink)
    m_failureSink(text);
  else
    std::cerr << "host: " << text << std::endl;
}

}  // namespace meshost
