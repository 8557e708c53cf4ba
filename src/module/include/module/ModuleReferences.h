// The module-level references of the rule: process-wide, shared by every RuleInstance and read by
// every part of the rule. A RuleInstance resets them when it is created and clears them when it is
// released; each holds one reference (or nothing).
#pragma once

#include <string>

#include "ado/Recordset.h"
#include "com/Ref.h"
#include "host/CaptionTranslator.h"
#include "host/FwObjects.h"
#include "host/IniReader.h"
#include "host/LogWriter.h"
#include "host/MesDatabase.h"

extern com::Ref<host::FwObjects> gFWObjects;
extern com::Ref<host::IniReader> gIniFile;
extern com::Ref<host::LogWriter> gLogFile;
extern com::Ref<host::MesDatabase> gMesDb;
extern com::Ref<ado::Recordset> gRecordset;  // the reason-code catalogue
extern std::string gRuleResult;              // "CANCEL" or "PASS"
extern com::Ref<host::CaptionTranslator> gTranslator;
