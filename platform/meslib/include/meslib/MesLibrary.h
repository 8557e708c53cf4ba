// Creation functions of the shared MES library: the objects the rule creates itself, with no
// arguments. Each returns a new object holding its first reference; the caller owns it.
#pragma once

#include "com/Ref.h"
#include "host/BasicInfo.h"
#include "host/CaptionTranslator.h"
#include "host/MesDatabase.h"

namespace meslib {

// A site database object, not yet connected: set LogFileName, then Connect.
com::Ref<host::MesDatabase> createMesDatabase();

// The lot information panel, not yet attached to a frame.
com::Ref<host::BasicInfo> createBasicInfo();

// A caption translator with no captions loaded.
com::Ref<host::CaptionTranslator> createCaptionTranslator();

}  // namespace meslib
