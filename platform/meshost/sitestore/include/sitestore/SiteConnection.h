// The site database of the host's programs (mes-host's commands, mes-alarms), as MES_DATABASE
// names it.
#pragma once

#include <string>

#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace meshost {

// The site database that MES_DATABASE names, connected through the MES library. Nothing when
// MES_DATABASE is not set or the database cannot be opened; message then says which, in words for
// the user. Needs a QCoreApplication.
com::Ref<host::MesDatabase> connectSiteDatabase(std::string& message);

}  // namespace meshost
