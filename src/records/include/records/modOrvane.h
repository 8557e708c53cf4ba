// modOrvane: the site's records of a lot - its one-letter status in MES_LOT_INFO, its LOTBROWSER
// columns - and the operator's display name.
#pragma once

#include <string>

#include "com/Ref.h"
#include "host/FwLot.h"
#include "host/FwStep.h"

// Writes the lot's site status letter to MES_LOT_INFO (OVLotStatus, ModifyDate, ModifyUser). A
// status that is not blank is written as it is; a blank one is derived from the lot's state, its
// Lot_Scrap attribute, the rule at which it stands on step (the lot's current step when step is
// nothing; with nextRule, the rule after that) and its ship flag. Nothing is written when the
// letter stays blank. Traced; failures are reported, not passed on.
void updateOV_LotStatus(com::Ref<host::FwLot>& lot, com::Ref<host::FwStep>& step, bool nextRule,
                        std::string status);

// The values of the listed columns of the lot's LOTBROWSER row, joined with "," (a null value adds
// only its ","), or the empty text when there is no row. The column list is program text, such as
// "ShipFlag"; a list with anything but column names, "," and blanks is refused (failure 5). Traced.
std::string GetLotInformation(std::string lotId, std::string columns);

// The operator's display text: the user name, or the user name, "-" and the Chinese name from
// V_ERP_HR when there is one. Traced; the empty text after a failure.
std::string getUserName(const std::string& userName);
