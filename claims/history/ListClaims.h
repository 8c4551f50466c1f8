#pragma once
// The claims report printer: the one lister of claim service lines. Given a
// condition over the items I and their claims C it prints a claims report
// (modes 0 and 1) or fills the past-claims window's grid and totals (mode 2).
// Callers: the claim lists' Print buttons, the batch prints of submission,
// today's claims and the past-claims window.
#include <QString>

class FlexGrid;
class QLabel;

// The nine arguments of a report.
struct ListPrintArguments {
    // A condition over I, C (and T with thirdPartyGrouping); never empty.
    QString where;
    // "" or a whole clause beginning "Order By ".
    QString orderBy;
    // The report's title; the provider is added when all rows share one.
    QString title;
    // The search was for every provider ("All doctors"): the report is one
    // of all providers, with its "Doc." column and no provider in its title,
    // also when the lines found are one provider's.
    bool allProviders = false;
    // 0 printed, 1 printed with the progress window, 2 into a result target.
    int mode = 1;
    // The "Errors" column instead of "Ch.To".
    bool showErrors = false;
    // Grouped by third party, each group under its own heading.
    bool thirdPartyGrouping = false;
    // A subtotal row and a rule after each claim.
    bool claimSubtotals = false;
    // Not read; callers pass "".
    QString text;
    // An invoice to a third party instead of the report.
    bool invoiceFlag = false;
    // With invoiceFlag: the invoice box's text; a recorded number is reprinted.
    QString invoiceBox;
};

// Where mode 2 writes: the past-claims window, or a test's grid and labels.
// Lengths are twips of the window.
class ClaimResultTarget {
public:
    virtual ~ClaimResultTarget() = default;
    // gridClaims: the header row is the window's; the rows below are written.
    virtual FlexGrid& ResultGrid() = 0;
    // lblTotals(0) to (3): counts, category names, fee sums, paid sums.
    virtual QLabel& TotalsLabel(int index) = 0;
    // lblNoClaims: the hint shown when nothing was found.
    virtual QLabel& NoClaimsHint() = 0;
    // lblPercent: the progress of a long list.
    virtual QLabel& PercentLabel() = 0;
    // lblBorder: the frame whose bottom the totals stand on.
    virtual QLabel& BorderLabel() = 0;
    // The height of one text line of the totals (the window's TextHeight("Yy")).
    virtual int TotalsLineHeight() = 0;
    // Hides the results and leaves the grid with its header and one empty row.
    virtual void ClearPage() = 0;
};

// Lists the claim lines of the condition. Nothing found: "No claims were
// found." and nothing printed. A failure ends the call: a job begun is thrown
// away, the progress window closed, and the error reported. Mode 2 needs a
// target.
void ListClaims(const ListPrintArguments& arguments, ClaimResultTarget* target = nullptr);
