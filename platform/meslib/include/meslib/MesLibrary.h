// Creation functions of the shared MES library: the objects the rule creates itself, with no
// arguments. Each returns a new object holding its first reference; the caller owns it.
#pragma once

#include <chrono>

#include "com/Ref.h"
#include "host/BasicInfo.h"
#include "host/CaptionTranslator.h"
#include "host/MesDatabase.h"

namespace meslib {

// A site database object, not yet connected: set LogFileName, then Connect.
com::Ref<host::MesDatabase> createMesDatabase();

// How long a statement on a server may run before the server ends it (and the client stops
// waiting half a second later), for the objects connected from then on in this process. The
// host sets it from its INI; 30 s unless set.
inline constexpr std::chrono::seconds kDefaultStatementTimeout{30};
void setStatementTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds statementTimeout();

// The lot information panel, not yet attached to a frame.
com::Ref<host::BasicInfo> createBasicInfo();

// A caption translator with no captions loaded.
com::Ref<host::CaptionTranslator> createCaptionTranslator();

}  // namespace meslib
