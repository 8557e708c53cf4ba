#include "meshost/IniFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "com/Failure.h"
#include "com/TextFile.h"

namespace meshost {

namespace {

constexpr const char* Utf8Bom = "\xEF\xBB\xBF";

bool isCommentOrBlank(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t\r");
  return i == std::string::npos || line[i] == ';' || line[i] == '#';
}

// SimpleIni keeps the comments that precede a section or key, but drops those after the last
// entry of the file. Split them off so that a save can put them back.
std::string splitTrailer(std::string& text) {
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && i + 1 < text.size()) lineStarts.push_back(i + 1);
  std::size_t cut = text.size();
  bool anyComment = false;
  for (auto it = lineStarts.rbegin(); it != lineStarts.rend(); ++it) {
    std::size_t end = text.find('\n', *it);
    std::string line = text.substr(*it, end == std::string::npos ? std::string::npos : end - *it);
    if (!isCommentOrBlank(line)) break;
    if (line.find_first_not_of(" \t\r") != std::string::npos) anyComment = true;
    cut = *it;
  }
  if (!anyComment) return {};
  std::string trailer = text.substr(cut);
  text.erase(cut);
  return trailer;
}

}  // namespace

struct IniFile::Data {
  CSimpleIniA ini{true, false, false};  // UTF-8, no duplicate keys, no multi-line values
  std::string trailer;
  bool bom = false;
};

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)), m_data(std::make_unique<Data>()) {
  std::string text;
  try {
    text = com::readTextFile(m_path);
  } catch (const com::Failure& failure) {
    com::raise(failure.number(), "INI file " + failure.description());
  }
  if (text.rfind(Utf8Bom, 0) == 0) {
    m_data->bom = true;
    text.erase(0, 3);
  }
  m_data->trailer = splitTrailer(text);
  m_data->ini.SetSpaces(false);
  if (m_data->ini.LoadData(text) < 0)
    com::raise(com::failures::InvalidArgument, "INI file cannot be read: " + m_path.string());
}

// Defined here, where Data is complete, because unique_ptr needs the full type to delete it.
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
  const char* value = m_data->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? std::string(value) : std::string();
}

bool IniFile::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  const char* old = m_data->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  const bool existed = old != nullptr;
  const bool sectionExisted = m_data->ini.GetSectionSize(section.c_str()) >= 0;
  const std::string oldValue = existed ? old : "";
  if (m_data->ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) {
    reportFailure("INI value " + section + "/" + key + " cannot be stored in " + m_path.string());
    return false;
  }
  std::string text;
  m_data->ini.Save(text, false);
  if (m_data->bom) text.insert(0, Utf8Bom);
  if (!m_data->trailer.empty()) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += m_data->trailer;
  }

  // Write beside the file and rename over it: the file is either the old or the new one.
  std::filesystem::path temp = m_path;
  temp += ".tmp." + std::to_string(::getpid());
  std::string error;
  {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
      error = std::strerror(errno);
    } else {
      const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      const int savedErrno = errno;
      const bool synced = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
      if (std::fclose(f) != 0 || !written || !synced) error = std::strerror(written ? errno : savedErrno);
    }
  }
  if (error.empty() && std::rename(temp.c_str(), m_path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) {
    std::remove(temp.c_str());
    // Keep memory as the file is, so a later save does not write a value the caller saw refused.
    if (existed)
      m_data->ini.SetValue(section.c_str(), key.c_str(), oldValue.c_str());
    else
      m_data->ini.Delete(section.c_str(), key.c_str(), !sectionExisted);
    reportFailure("INI file " + m_path.string() + " not saved (" + section + "/" + key + "): " + error);
    return false;
  }
  return true;
}

void IniFile::reportFailure(const std::string& text) const {
  if (m_failureSink)
    m_failureSink(text);
  else
    std::cerr << "host: " << text << std::endl;
}

}  // namespace meshost
