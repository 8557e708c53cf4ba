// The site database of the host's programs (mes-host's commands, mes-alarms), as MES_DATABASE
// names it.
#pragma once

#include <string>

#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace meshost {

// Whether a connection checks the site's schema version (sitestore/SiteSchema.h) before it is
// handed out: every program does, but `mes-host upgrade`.
enum class SchemaCheck { Current, None };

// The site database that MES_DATABASE names, connected through the MES library and, with
// SchemaCheck::Current, found at this release's schema version. Nothing when MES_DATABASE is not
// set, the database cannot be opened or is at another version; message then says which, in words
// for the user. Needs a QCoreApplication.
com::Ref<host::MesDatabase> connectSiteDatabase(std::string& message,
                                                SchemaCheck check = SchemaCheck::Current);

}  // namespace meshost
