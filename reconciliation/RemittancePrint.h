#pragma once
// The remittance advice on paper: every claim item of a file, or only the
// rejected ones, under a heading per provider, with page and provider
// totals, optional claim sub-totals, the file's grand totals and its
// accounting transactions. Columns and style come from the layout of
// report 1 ("Remittance Advice Report").
#include "platform/Currency.h"

struct RemittanceAdvice;

// Prints ra as its print choices ask (bPrintEntire, bPrintRejected,
// bPrintSubtotals) on the printer of the print setup; nothing, and no
// look-up, when neither print choice is set. A failure ends the job it
// started and raises.
void PrintRemittanceAdvice(const RemittanceAdvice& ra);

// The sub-total row of one claim ("Total:", billed, paid in the columns at
// Positions 7, 11 and 12 of report 1) when the claim has more than one
// item; then, whatever the count, a rule.
void PrintClaimSubtotal(long iSubItems, const Currency& dSubBilled, const Currency& dSubPaid);
