/*
 * Creates the library's Qt-based database object behind its host interface.
 */
#include "meslib/MesLibrary.h"

#include "QtMesDatabase.h"

namespace meslib {

com::Ref<host::MesDatabase> createMesDatabase() {
  return com::make<QtMesDatabase>();
}

}  // namespace meslib
