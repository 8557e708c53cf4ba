// The rule's tests run on a shared in-process workstation with the caption files and the panel's
// settings, and watch message boxes with the shared watcher.
#pragma once

#include "MessageBoxWatcher.h"
#include "RuleWorkstation.h"

namespace rule_test {

using test_support::countLines;
using test_support::MessageBoxWatcher;

inline test_support::WorkstationOptions ruleWorkstation() {
  return {
      .captionFiles = true,
      .iniExtra =
          "[LotBasic]\nTable=LOTBROWSER\nColumns=LOTID,STATUS\nItemColumn=LOTID\n[Language]\nLanguage=0\n"};
}

}  // namespace rule_test
