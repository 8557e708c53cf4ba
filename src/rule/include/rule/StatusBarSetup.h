// The dialog's status bar: environment, user, date, time, rule and version, provider.
#pragma once

#include "toolkit/StatusBar.h"

// Fills the bar once, before the dialog is shown (no trace lines). At the first failure it stops
// silently, leaving the panels added so far.
void SetupStatusBar(toolkit::StatusBar& statusBar);
