// What one press of OK writes, and the states a lot's cancellation can be left in by presses that
// ran whole, failed, or were cut short by a killed host. The rule makes the writes; the host's
// checks (cancellations/CancellationCheck.h) tell the states apart, its reconcile
// (cancellations/Reconcile.h) completes the half-done ones, and the kill tests aim at each write.
//
// One press writes, under one group history key, in this order, each write durable on its own:
//
//   write            statement   where
//   WipHistory       130         the host's WIP history record (FW_WIP_HISTORY)
//   ReasonRow        160         MES_TXN_REASON
//   LotScrap         190         Lot_Scrap = "N" (FW_LOT_ATTRIBUTE, its change in FW_ATTRIBUTE_HISTORY)
//   ScrapRows        230 (240)   the lot's active MES_SCRAP rows cancelled, in one transaction
//                                (210 to 240) committed at 240
//   SiteLotStatus    260         MES_LOT_INFO
//
// What a press stopped between two writes leaves, and what reconcile does with it:
//
//   stopped                   the lot then holds                 state             reconcile
//   before 130                nothing new (the key may be taken) StillScrapped     left as is
//   after 130, before 160     the WIP history record             StillScrapped     left (a failed press)
//   after 160, before 190     history and reason row             StillScrapped     left (a failed press)
//   after 190, before 240's   history, reason row, Lot_Scrap     ScrapRowsActive   the active rows cancelled
//   commit                    "N", the rows still active                           under that record's key
//                                                                                  (its time and user;
//                                                                                  MODIFYDATE now), then
//                                                                                  the status
//   after 240, before 260     all but the site lot status        StatusNotWritten  the status recomputed
//   after 260                 everything                         Cancelled         left
//
// A press that failed at 200 to 240 leaves what the fourth row shows, and is completed the same way
// (or by pressing OK again in the same dialog). A press that lost the lot to another one (refused at
// 80, or failed at 180 or 190 with the other's Lot_Scrap change already made) leaves at most its
// history record and reason row: a failed press on the lot the other cancelled. The status counts as not
// written when MES_LOT_INFO.ModifyDate is earlier than the press's WIP history time.
#pragma once

#include <array>
#include <string_view>

namespace cancelscrap {

enum class PressWrite { WipHistory, ReasonRow, LotScrap, ScrapRows, SiteLotStatus };

struct PressWriteStep {
  PressWrite write;
  int statement;                    // the OK handler's statement that makes it
  std::string_view firstStatement;  // how the write's first and last database statements begin
  std::string_view lastStatement;
  bool transaction;  // its statements are committed together (else each stands alone)
};

inline constexpr std::array<PressWriteStep, 5> PressWrites{{
    {PressWrite::WipHistory, 130, "INSERT INTO FW_WIP_HISTORY", "INSERT INTO FW_WIP_HISTORY", true},
    {PressWrite::ReasonRow, 160, "INSERT INTO MES_TXN_REASON", "INSERT INTO MES_TXN_REASON", false},
    {PressWrite::LotScrap, 190, "UPDATE FW_LOT_ATTRIBUTE", "INSERT INTO FW_ATTRIBUTE_HISTORY", true},
    {PressWrite::ScrapRows, 230, "UPDATE MES_SCRAP", "UPDATE MES_SCRAP", true},
    {PressWrite::SiteLotStatus, 260, "UPDATE MES_LOT_INFO", "UPDATE MES_LOT_INFO", false},
}};

// The state of a lot's cancellation, from what the host store and the site tables hold of it.
enum class CancellationState {
  NoCancellation,     // consistent: no press recorded and nothing half-done
  StillScrapped,      // consistent: Lot_Scrap is not "N"; presses recorded on it stopped before LotScrap
  Cancelled,          // consistent: Lot_Scrap "N", no active scrap row, the status written since
  ScrapRowsActive,    // half-done after LotScrap: Lot_Scrap "N" while MES_SCRAP rows are active
  StatusNotWritten,   // half-done after ScrapRows: the status not written since the cancellation
  NoPressToComplete,  // Lot_Scrap "N", active scrap rows, and no press to complete them under
};

// NoCancellation, StillScrapped and Cancelled: every other press on such a lot is a failed one.
constexpr bool isConsistent(CancellationState state) noexcept {
  return state == CancellationState::NoCancellation || state == CancellationState::StillScrapped ||
         state == CancellationState::Cancelled;
}

// The states reconcile completes.
constexpr bool isHalfDone(CancellationState state) noexcept {
  return state == CancellationState::ScrapRowsActive || state == CancellationState::StatusNotWritten;
}

}  // namespace cancelscrap
