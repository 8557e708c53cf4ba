#include "module/ModuleReferences.h"

com::Ref<host::FwObjects> gFWObjects;
com::Ref<host::IniReader> gIniFile;
com::Ref<host::LogWriter> gLogFile;
com::Ref<host::MesDatabase> gMesDb;
com::Ref<ado::Recordset> gRecordset;
std::string gRuleResult = "CANCEL";
com::Ref<host::CaptionTranslator> gTranslator;
