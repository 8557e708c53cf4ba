// modMain: the site's reason-code catalogue, shared by the dialog and the reason chooser.
//
// GetReasonCodes reads the codes of a category into gRecordset (kept open for the life of the rule)
// and lists them in a drop-down list; DisplayReasonDescription shows a code's two descriptions;
// ShowReasonDetail opens the chooser frmReasonCode on the loaded codes. The three are traced under
// the module text "modMain" and report their own failures. FindControl is not traced.
#pragma once

#include <string>

#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

class QWidget;

// Clears the list box and fills it with the codes of MES_Reason_Code that match, in ascending code
// order, leaving nothing selected. Class, station and customer flag filter only when not blank; the
// delete flag filters only when it is exactly "N".
void GetReasonCodes(toolkit::Control<toolkit::ComboBox> lstReason, const std::string& sReasonCategory,
                    const std::string& sReasonClass, const std::string& sStation,
                    const std::string& sCustomerFlag, const std::string& sDeleteFlag);

// Shows the descriptions of the first loaded record whose code equals sReasonCode exactly; when no
// record matches, both boxes keep what they showed.
void DisplayReasonDescription(const std::string& sReasonCode, toolkit::Control<toolkit::TextBox> txtChinaDesc,
                              toolkit::Control<toolkit::TextBox> txtEngDesc);

// The control of that name on the form, or nullptr when the form has none. Never fails.
QWidget* FindControl(toolkit::Form& frm, const std::string& sControlName);

// Opens the chooser on the loaded codes with the list box's code preselected; when the operator
// confirms a code, the equal entry of the list box becomes its selected entry (raising its Click).
void ShowReasonDetail(toolkit::Control<toolkit::ComboBox> lstReason);
