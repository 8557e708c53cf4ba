/*
 * Holds the module's one shared state, built on first use.
 */
#include "rule/ComponentModule.h"

com::ModuleState& ComponentModule() noexcept {
  static com::ModuleState state;
  return state;
}
