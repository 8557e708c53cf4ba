// The four entry points of the plug-in module, the only symbols it exports. No exception leaves
// them: each answers with a result code.
#include "com/ModuleExports.h"

#include "com/Registry.h"
#include "rule/ComponentModule.h"
#include "rule/RuleIdentity.h"
#include "rule/RuleInstance.h"

com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid, void** out) {
  return com::getClassObject<RuleInstance>(ComponentModule(), rule::ClsidRuleInstance, clsid, iid, out);
}

com::HResult DllCanUnloadNow() {
  return ComponentModule().canUnloadNow() ? com::S_OK : com::S_FALSE;
}

// Writes the class's entries (ProgID, CLSID, this module's path, type library and version).
com::HResult DllRegisterServer() {
  return com::guardCall([] {
    com::Registry registry;
    registry.registerClass(
        com::ClassEntry{rule::ProgId, rule::ClsidRuleInstance,
                        com::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)),
                        rule::LibidTypeLibrary, rule::TypeLibraryVersion});
  });
}

// Removes exactly the entries DllRegisterServer wrote.
com::HResult DllUnregisterServer() {
  return com::guardCall([] {
    com::Registry registry;
    registry.unregisterClass(rule::ClsidRuleInstance);
  });
}
