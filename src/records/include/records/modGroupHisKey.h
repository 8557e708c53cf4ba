// modGroupHisKey: the group history key that ties one transaction's records together, laid out
// as cancelscrap/GroupHisKey.h gives,
// for example "051.0000000000000000000000000123.021.0001.++++++++++++++++WS01.1234+".
//
// The three module-level values live as long as the component stays loaded in the host process:
// a new RuleInstance does not reset them, so later runs of the rule count on from them.
#pragma once

#include <cstdint>
#include <string>

// The sequence value keys are built on; empty when none is held.
extern std::string gHisKeySequence;
// Keys numbered since loading or since the last call with the new-sequence flag.
extern std::int16_t gHisKeyCounter;
// The client field, built once and reused from then on.
extern std::string gClientSuffix;

// The module's load-time initialisation: the three values as they are when the component has just
// been loaded. The process runs it once at start; a test process that loads the component once runs
// it again to start from a freshly loaded module.
void initGroupHisKeyModule();

// Builds the next key for the rule and the host transaction. With newSequence a new sequence value
// is fetched and the counter restarts. Traced; after a failure the key is the empty text.
std::string mGroupHisKey(std::string ruleName, std::string txnName, bool newSequence);

// The rule's code; raises failure 1001 "<rule name> Not Found..." for a name outside the table.
// Names match exactly, with case.
std::string GetRuleCode(const std::string& ruleName);

// The transaction's code; raises failure 1002 "<transaction name> Not Found..." for a name outside
// the table. Names match without regard to case.
std::string GetTxnCode(const std::string& txnName);

// The 26-character client field for the client id; once built, the stored field whatever the
// argument. Raises failure 5 (nothing stored) when the id does not fit: more than 20 characters
// before its first ".", more than 5 after it, or more than 5 in all when it has no ".".
std::string GetClientSuffix(const std::string& clientId);
