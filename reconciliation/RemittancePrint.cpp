/*
 * Prints a remittance advice that has already been read, working through its claims in file order
 * and building each row from the columns chosen in the report layout. A change of provider closes
 * the running provider and page totals before the next heading. Items feed these totals as they
 * are printed, while the grand totals come ready from the advice. Page position, title and columns
 * live in the shared Prn state of the printing module, so the order of the calls decides what
 * lands on which page.
 */
#include "reconciliation/RemittancePrint.h"

#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "printing/modReports.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reconciliation/RemittanceAdvice.h"

#include <QLocale>
#include <QStringList>

namespace {

constexpr long kReportId = 1;
constexpr int kOption3 = 2;  // "Use "LastName, FirstName" format on printouts"
const QChar kTab = u'\t';

// The Positions of the printed columns of the report, in printing order.
std::vector<long> printedPositions()
{
    std::vector<long> positions;
    // Slot 0 of ReportLayouts is not read: rows run from 1 to ReportLayoutCount inclusive.
    // Positions are kept in row order, unsorted, and every row printed later puts its cells in
    // this order.
    for (long i = 1; i <= ReportLayoutCount; ++i) {
        const ReportLayoutRow& row = ReportLayouts[size_t(i)];
        if (row.ReportID == kReportId && row.Position > 0 && row.FieldPrinted)
            positions.push_back(row.Position);
    }
    return positions;
}

// A row whose cells follow the printed columns; cellAt gives the text of a Position.
template <class CellAt>
QString layoutRow(const std::vector<long>& positions, CellAt cellAt)
{
    // Tabs stand between cells only, and an empty cell keeps its tab, so that later cells stay in
    // their columns: Positions 1, 7, 11 with an empty 7 give "a", two tabs, "c".
    QString row;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0)
            row += kTab;
        row += cellAt(positions[i]);
    }
    return row;
}

QString patientName(const RaClaim& claim)
{
    // A claim without either name gives a single blank; one name alone still goes through
    // PersonName.
    if (claim.sLName.isEmpty() && claim.sFName.isEmpty())
        return QStringLiteral(" ");
    return PersonName(claim.sFName, claim.sLName, gOptions[kOption3]);
}

QString paymentDateText(const RaPayment& payment)
{
    // The parse doubles as the check: "2024/02/30" is no date, so it prints as it was read.
    const QDate date = QDate::fromString(payment.sPaymentDate, QStringLiteral("yyyy/MM/dd"));
    return date.isValid() ? FormatShortDate(date) : payment.sPaymentDate;
}

// Good for one run: the sums and the last provider are not reset at its start. It keeps a
// reference to the advice, which must outlive it, and reads the layout once, when constructed.
class RemittancePrinter {
public:
    explicit RemittancePrinter(const RemittanceAdvice& ra) : m_ra(ra), m_positions(printedPositions()) {}
    void run();

private:
    void setTitle(int payment);
    void providerHeading(const RaClaim& claim);
    void item(const RaItem& item);
    void printTotalRow(const QString& caption, const Currency& billed, const Currency& paid);
    void PrintProviderTotal();
    void PrintPageTotal();
    void grandTotals();

    const RemittanceAdvice& m_ra;
    const std::vector<long> m_positions;
    QString m_lastProvider;      // provider number and specialty of the last heading
    // False until the first heading, so that no totals are printed above it.
    bool m_hadProvider = false;
    Currency m_pageBilled, m_pagePaid, m_provBilled, m_provPaid;
    // Starts at a value that is no payment index, so that the first real payment sets the title.
    int m_titlePayment = -2;
};

void RemittancePrinter::setTitle(int payment)
{
    // A claim with no HR1 before it (-1) leaves the title as it stands.
    if (payment == m_titlePayment || payment < 0)
        return;
    m_titlePayment = payment;
    const RaPayment& p = m_ra.payments[size_t(payment)];
    PrnTitle = QStringLiteral("Remittance Advice for ") + p.sPayeeName + QStringLiteral(" (") + p.sProviderNum
        + QStringLiteral(")") + QStringLiteral("  File: ") + m_ra.sFileName + QStringLiteral("  Printed: ")
        + FormatShortDate(Today());
}

void RemittancePrinter::run()
{
    PrnDC = PrinterSetupDC;
    PrnHeaderOnEachPage = true;
    PrnPageNumbers = true;
    BeginPrint(QString());
    ApplyPrintSettings();
    AddReportColumns(kReportId);
    ApplyReportStyle(kReportId);

    // Sub-totals cover all items of a claim, so they are left out when only rejected items are
    // printed.
    const bool subtotals = m_ra.bPrintEntire && m_ra.bPrintSubtotals;
    const RaClaim* previous = nullptr;
    for (const RaClaim& claim : m_ra.claims) {
        setTitle(claim.iPayment);
        if (subtotals) {
            // A claim's sub-total is printed on reaching the next claim, before providerHeading
            // can print the provider total and change the page. The first claim has none before
            // it: a count of 0 prints only the rule.
            if (previous)
                PrintClaimSubtotal(previous->iSubItems, previous->cSubBilled, previous->cSubPaid);
            else
                PrintClaimSubtotal(0, Currency(), Currency());
        }
        providerHeading(claim);
        // A claim's items lie together in the list: first item 5 with 3 items covers 5, 6 and 7.
        const int end = claim.iFirstItem + claim.iSubItems;
        for (int i = claim.iFirstItem; i < end; ++i)
            item(m_ra.items[size_t(i)]);
        previous = &claim;
    }
    if (!m_ra.payments.empty())
        setTitle(int(m_ra.payments.size()) - 1);
    // The loop leaves the last claim's sub-total unprinted; it must come before the final provider
    // total.
    if (subtotals) {
        if (previous)
            PrintClaimSubtotal(previous->iSubItems, previous->cSubBilled, previous->cSubPaid);
        else
            PrintClaimSubtotal(0, Currency(), Currency());
    }
    PrintProviderTotal();
    // Both sums are zero when the last item has just closed its page, which would otherwise be
    // followed by an empty page total.
    if (!(m_pagePaid == Currency() && m_pageBilled == Currency())) {
        PrintPageTotal();
        PrnY += PrnLineHeight;
    }
    grandTotals();
    EndPrint();
}

void RemittancePrinter::providerHeading(const RaClaim& claim)
{
    const QString provider = claim.ProviderNum() + QLatin1Char('-') + claim.SpecCode();
    // Only the heading just before is compared, so claims for providers A, A, B, A give three
    // headings, and A is totalled twice.
    if (m_hadProvider && provider == m_lastProvider)
        return;
    if (m_hadProvider) {
        // The provider total goes first, since the page total ends the page; the new heading then
        // stands on the next one.
        PrintProviderTotal();
        PrintPageTotal();
    }
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("SELECT GroupNum, ProviderNum, SpecCode, FName, LName, DoctorID FROM doctors "
                       "WHERE GroupNum = ? AND ProviderNum = ? AND SpecCode = ?"),
        {m_ra.sGroupNum, claim.ProviderNum(), claim.SpecCode()}, dao::dbOpenForwardOnly);
    // Not found under the advice's group: the provider is looked up again under any group, and the
    // first row found is used.
    if (rs->EOF_())
        rs = gMainDb->OpenRecordset(QStringLiteral("SELECT GroupNum, ProviderNum, SpecCode, FName, LName, DoctorID FROM doctors "
                                                   "WHERE ProviderNum = ? AND SpecCode = ?"),
                                    {claim.ProviderNum(), claim.SpecCode()}, dao::dbOpenForwardOnly);
    QString heading;
    if (!rs->EOF_()) {
        const auto text = [&rs](int i) { return rs->Fields(i).isNull() ? QString() : rs->Fields(i).toString(); };
        heading = text(0) + QLatin1Char('-') + text(1) + QLatin1Char('-') + text(2) + QLatin1Char(' ') + text(3)
            + QLatin1Char(' ') + text(4) + QStringLiteral(" (") + text(5) + QLatin1Char(')');
    } else {
        heading = claim.ProviderNum() + QLatin1Char('-') + claim.SpecCode() + QStringLiteral(" (Provider not in Corvantile)");
    }
    rs->Close();
    PrintText(heading, 2);
    PrintRule(PrnRuleHeight);
    m_lastProvider = provider;
    m_hadProvider = true;
    m_provBilled = Currency();
    m_provPaid = Currency();
}

void RemittancePrinter::item(const RaItem& item)
{
    // In a print of rejected items, billed 50.00 and paid 30.00 is printed, but not with code 55
    // or 66. When both choices are set, the entire print wins.
    const bool printed = m_ra.bPrintEntire
        || (m_ra.bPrintRejected && item.sExplCode != QLatin1String("55") && item.sExplCode != QLatin1String("66")
            && item.cBilled > item.cPaid);
    if (!printed)
        return;
    // Only printed items are summed, so in a print of rejected items the page and provider totals
    // cover those rows, while the grand totals still cover the whole file.
    m_pageBilled += item.cBilled;
    m_provBilled += item.cBilled;
    m_pagePaid += item.cPaid;
    m_provPaid += item.cPaid;
    const RaClaim& claim = m_ra.ClaimOf(item);
    PrintRow(layoutRow(m_positions, [&](long position) -> QString {
        switch (position) {
        case 1: return claim.ClaimNum();
        case 2: return QString::number(claim.iTransType);
        case 3: return claim.AcctNum();
        case 4: return claim.PayProg();
        case 5: return claim.HealthNum();
        case 6: return claim.VersionCode();
        case 7: return patientName(claim);
        case 8: return item.sServiceCode;
        case 9: return item.sNumServ;
        case 10: return item.ServiceDateText();
        case 11: return FormatAsCurrency(item.cBilled);
        case 12: return FormatAsCurrency(item.cPaid);
        case 13: return item.sExplCode;
        default: return QString();
        }
    }));
    // Checked after each row, to keep room for the rule and the total. With line height 10, scale
    // 1 and page height 500, a row ending at 480 gives 505 and closes the page.
    if ((PrnLineHeight * 2.5 + PrnY) * PrnScaleY > PrnHeight)
        PrintPageTotal();
}

void RemittancePrinter::printTotalRow(const QString& caption, const Currency& billed, const Currency& paid)
{
    // The caption and amounts appear only if the layout prints Positions 7, 11 and 12.
    PrintRow(layoutRow(m_positions, [&](long position) -> QString {
        switch (position) {
        case 7: return caption;
        case 11: return FormatAsCurrency(billed);
        case 12: return FormatAsCurrency(paid);
        default: return QStringLiteral(" ");
        }
    }));
}

void RemittancePrinter::PrintProviderTotal()
{
    PrintRule(PrnRuleHeight);
    printTotalRow(QStringLiteral("Provider total"), m_provBilled, m_provPaid);
    m_provBilled = Currency();
    m_provPaid = Currency();
}

void RemittancePrinter::PrintPageTotal()
{
    PrintRule(PrnRuleHeight);
    // PrnY grows down the page, so a smaller value after the row shows that a new page has begun.
    const long before = PrnY;
    printTotalRow(QStringLiteral("Page total"), m_pageBilled, m_pagePaid);
    // A total row that broke the page itself has already started the next one.
    if (PrnY > before)
        NewPage();
    m_pageBilled = Currency();
    m_pagePaid = Currency();
}

void RemittancePrinter::grandTotals()
{
    const QLocale locale;
    PrintText(QStringLiteral("Grand Totals"), 2);
    // The layout's columns must go first, or the four added here would join them.
    ClearColumns();
    PrnTitle.clear();
    AddColumn(QString(), 400, 0);
    AddColumn(QStringLiteral("Number of Items"), 200, 1);
    AddColumn(QStringLiteral("Total Billed"), 200, 1);
    AddColumn(QStringLiteral("Total Paid"), 200, 1);
    PrintTitleBlock();
    const auto row = [](const QStringList& cells) { PrintRow(cells.join(kTab)); };
    // The advice keeps no billed sum for accepted items, so their paid sum fills both columns.
    // With 900.00 accepted, and 100.00 billed and 20.00 paid on rejected items, the total row
    // shows 1000.00 billed and 920.00 paid.
    row({QStringLiteral("Accepted Claims"), locale.toString(qlonglong(m_ra.lAcceptedCount)), FormatAsCurrency(m_ra.cAcceptedPaid),
         FormatAsCurrency(m_ra.cAcceptedPaid)});
    row({QStringLiteral("Rejected Claims"), locale.toString(qlonglong(m_ra.lRejectedCount)), FormatAsCurrency(m_ra.cRejectedBilled),
         FormatAsCurrency(m_ra.cRejectedPaid)});
    PrintRule(PrnRuleHeight);
    row({QStringLiteral("Total Claims"), locale.toString(qlonglong(m_ra.lAcceptedCount + m_ra.lRejectedCount)),
         FormatAsCurrency(m_ra.cAcceptedPaid + m_ra.cRejectedBilled), FormatAsCurrency(m_ra.cAcceptedPaid + m_ra.cRejectedPaid)});
    // With several HR1 records only the last payment is shown; with none the cells stay empty.
    const RaPayment* last = m_ra.payments.empty() ? nullptr : &m_ra.payments.back();
    row({QStringLiteral("OHIP Amount Payable"), QString(), QString(), last ? FormatAsCurrency(last->cAmountPayable) : QString()});
    row({QStringLiteral("OHIP Payment Date"), QString(), QString(), last ? paymentDateText(*last) : QString()});

    if (m_ra.gridAT.empty())
        return;
    PrintText(QString(), 0);
    PrintText(QStringLiteral("Accounting Transactions"), 2);
    PrintRule(PrnRuleHeight);
    ClearColumns();
    AddColumn(QStringLiteral("Type"), 250, 0);
    AddColumn(QStringLiteral("Date"), 150, 0);
    AddColumn(QStringLiteral("Amount"), 150, 0);
    AddColumn(QStringLiteral("Description"), 450, 0);
    PrintTitleBlock();
    // Each entry already holds type, date, amount and description, in the order of the columns
    // above.
    for (const QStringList& cells : m_ra.gridAT)
        row(cells);
}

}  // namespace

void PrintClaimSubtotal(long iSubItems, const Currency& dSubBilled, const Currency& dSubPaid)
{
    // For a single item the total would only repeat its row, so just the rule is printed.
    if (iSubItems > 1) {
        PrintRow(layoutRow(printedPositions(), [&](long position) -> QString {
            switch (position) {
            case 7: return QStringLiteral("Total:");
            case 11: return FormatAsCurrency(dSubBilled);
            case 12: return FormatAsCurrency(dSubPaid);
            default: return QString();
            }
        }));
    }
    PrintRule(PrnRuleHeight);
}

void PrintRemittanceAdvice(const RemittanceAdvice& ra)
{
    if (!ra.bPrintEntire && !ra.bPrintRejected)
        return;
    // A failure before the job began leaves no open document, and then there is nothing to end.
    // Either way the exception goes on to the caller.
    try {
        RemittancePrinter(ra).run();
    } catch (...) {
        // A job left open would swallow the next report's pages.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        throw;
    }
}
