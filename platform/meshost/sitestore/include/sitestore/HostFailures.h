// Failure numbers the host raises beside the runtime's usual ones (com/Failure.h).
#pragma once

#include <cstdint>

namespace meshost::failures {

// A position outside a list (steps, rules, attributes): the runtime's "Subscript out of range".
inline constexpr std::int32_t SubscriptOutOfRange = 9;
// A missing file (the INI file given to the host).
inline constexpr std::int32_t FileNotFound = 53;
// The lot is not (or no longer) in the host store; the description names the lot.
inline constexpr std::int32_t LotNotFound = 1001;
// ExecuteRule was asked for a rule the host INI's [Rules] section does not name.
inline constexpr std::int32_t RuleNotConfigured = 1002;
// A rule run through ExecuteRule could not be created, or one of its calls failed.
inline constexpr std::int32_t RuleFailed = 1003;
// An attribute change refused because the stored value is no longer the one the changing lot
// object read: another user changed it meanwhile (the runtime's number for data two users change
// at the same time).
inline constexpr std::int32_t ChangedByAnotherUser = 3197;
// init: the site database already holds tables (nothing was changed).
inline constexpr std::int32_t SiteNotEmpty = 1004;
// init: the site database cannot be opened or created.
inline constexpr std::int32_t SiteNotOpened = 1005;
// The site database has another schema version than this release's (older or newer).
inline constexpr std::int32_t SiteSchemaMismatch = 1006;
// The database is not the site of this release or of an earlier one (a foreign database, a table
// missing, a schema version stamp edited by hand).
inline constexpr std::int32_t NotASiteDatabase = 1007;

// grant, upgrade on a server site: the role connected is not the site's owner (nothing was changed).
inline constexpr std::int32_t NotTheSiteOwner = 1008;
// grant: the role named cannot be given a job (no such role, no login, the owner, a superuser, a
// member of the owner); nothing was changed.
inline constexpr std::int32_t RoleNotGrantable = 1009;

}  // namespace meshost::failures
