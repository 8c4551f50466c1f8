#include "claims/history/ListClaims.h"

#include "claims/history/ClaimCategories.h"
#include "claims/history/ClaimsReport.h"
#include "claims/history/Invoices.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Twips.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "core/modUpgrade.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "platform/db/TextRows.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QHash>
#include <QLabel>
#include <QSet>
#include <optional>
#include <vector>

using namespace claimsreport;

namespace {

constexpr int kOption3 = 2;  // "Use "LastName, FirstName" format on printouts"
constexpr int kCategories = 7;
constexpr int kThirdPartyCategory = 5;
constexpr int kNoTypeCategory = int(kNoPayProgIndex);
const QString kCrLf = QStringLiteral("\r\n");

// Per category: whether a row fell in it, and its sums (kept at full access only).
struct CategoryTotals {
    bool seen[kCategories] = {};
    Currency fee[kCategories], paid[kCategories];
};

// One print job at a time: a Print pressed while a report lets events run
// would otherwise end the running job.
bool gPrinting = false;

void ShowNothingFound()
{
    MsgBox(QStringLiteral("No claims were found."), vbInformation, QStringLiteral("Claims"));
}

// "" or, when every row belongs to one provider, its name and identifier;
// "" for a search of all providers, which one provider's lines do not make
// that provider's report.
QString ProviderLabel(const ListPrintArguments& a)
{
    if (a.allProviders)
        return QString();
    QString id;
    {
        auto rs = OpenMainRecordset(ProviderQuery(a.where, a.thirdPartyGrouping), dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return QString();
        id = FieldText(rs->Fields(0));
        rs->MoveNext();
        if (!rs->EOF_())
            return QString();
    }
    return DoctorName(id) + QStringLiteral(" (") + id + QLatin1Char(')');
}

long CategoryOf(const ListPrintArguments& a, const QString& type)
{
    return a.thirdPartyGrouping ? kThirdPartyCategory : PayProgIndex(type);
}

// The lines "Total: (HCP-P)" ... of each category seen, then "Grand Total:".
template <class Line>
void ForEachTotalLine(const CategoryTotals& totals, Line line)
{
    Currency fee, paid;
    for (int k = 0; k < kCategories; ++k) {
        if (!totals.seen[k])
            continue;
        fee += totals.fee[k];
        paid += totals.paid[k];
        line(QStringLiteral("Total: (") + PayProgTotalName(k) + QLatin1Char(')'), totals.fee[k], totals.paid[k], false);
    }
    line(QStringLiteral("Grand Total:"), fee, paid, true);
}

// --- modes 0 and 1: the printed report -----------------------------------------------------------

// An invoice's total lines carry fee, paid and due; a report's fee and paid.
void PrintClosingBlock(long patients, long rows, const CategoryTotals& totals, bool invoice = false)
{
    long lines = 1;
    for (bool seen : totals.seen)
        lines += seen ? 1 : 0;
    // The rule, the counts and the totals stay together, on a new page when they do not fit.
    if ((PrnY + 2 * PrnRuleHeight + std::max(lines, 2L) * PrnLineHeight) * PrnScaleY > PrnHeight)
        NewPage();
    PrintRule(PrnRuleHeight);
    const long top = PrnY;
    PrintText(QString::number(patients) + QStringLiteral(" unique patients found."), 0, 0);
    PrintText(QString::number(rows) + QStringLiteral(" claim records found."), 0, 0);
    PrnY = top;
    ForEachTotalLine(totals, [invoice](const QString& label, Currency fee, Currency paid, bool) {
        const long y = PrnY;
        PrintText(label, 0, 500);
        PrnY = y;
        PrintText(FormatCurrency(fee), 1, invoice ? 860 : 850);
        PrnY = y;
        if (invoice) {
            PrintText(FormatCurrency(paid), 1, 930);
            PrnY = y;
            PrintText(FormatCurrency(fee - paid), 1, 1000);
        } else {
            PrintText(FormatCurrency(paid), 1, 1000);
        }
    });
}

// Nothing of a print that failed half-way is printed, and its progress window closes.
void EndFailedPrint(bool progressShown)
{
    AbortPrint();
    if (progressShown)
        UnloadForm<frmWorking>();
}

// One row of the report as read: its texts (amounts as shown) and its amounts.
struct PrintedRow {
    QStringList values;
    Currency fee, paid;
};

PrintedRow ReadRow(dao::Recordset& rs)
{
    PrintedRow row;
    row.values.reserve(kRowColumns);
    row.fee = NullToCurrency(rs.Fields(colFeeSubm));
    row.paid = NullToCurrency(rs.Fields(colFeePaid));
    for (int c = 0; c < kRowColumns; ++c) {
        if (c == colFeeSubm)
            row.values << FormatCurrency(row.fee);
        else if (c == colFeePaid)
            row.values << FormatCurrency(row.paid);
        else
            row.values << FieldText(rs.Fields(c));
    }
    return row;
}

QString ThirdPartyHeading(const QString& name)
{
    return QStringLiteral("Claims for Third Party: ") + name;
}

// Room for a group's heading block and its first row below the current line.
bool HeadingFits()
{
    return (PrnY + 4 * PrnLineHeight + 4 * PrnRuleHeight) * PrnScaleY <= PrnHeight;
}

void PrintReport(const ListPrintArguments& a)
{
    const bool progress = a.mode == 1;
    bool progressShown = false;
    try {
        PrnHeaderOnEachPage = false;
        PrnPageNumbers = false;
        const QString label = ProviderLabel(a);
        // The rejected lines show every code the ministry gave.
        const QString errors = a.showErrors ? ShownErrorsColumn(QStringLiteral("I")) : QStringLiteral("I.Errors");
        auto rs = OpenMainRecordset(RowQuery(a.where, a.orderBy, a.thirdPartyGrouping, gOptions[kOption3], QString(), errors),
                                    dao::dbOpenForwardOnly);
        if (rs->EOF_()) {
            rs.reset();
            ShowNothingFound();
            return;
        }
        if (progress) {
            // The bar needs the number of rows, which a forward-only read cannot tell.
            auto count = OpenMainRecordset(CountQuery(a.where, a.thirdPartyGrouping), dao::dbOpenForwardOnly);
            const long expected = NullToLong(count->Fields(0));
            count.reset();
            ShowProgress(0, expected, QStringLiteral("Printing Claims"), 0);
            progressShown = true;
        }
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        PrnDC = PrinterSetupDC;
        BeginPrint(QString());
        ApplyPrintSettings();
        for (const Column& c : Columns(!label.isEmpty(), a.showErrors, a.thirdPartyGrouping))
            AddColumn(c.header, c.width, c.align, c.left);
        PrnTitle = label.isEmpty() ? a.title : a.title + QStringLiteral(" - ") + label;

        const Layout layout = PrintLayout(!label.isEmpty(), a.showErrors, a.thirdPartyGrouping);
        const bool sums = gAccessLevel == 0;
        CategoryTotals totals;
        QSet<QString> patients;
        long rows = 0;
        QString group;
        bool groupUnderWay = false;
        long pageOfLastRow = 0;
        QString account;
        bool accountUnderWay = false;
        Currency accountFee, accountPaid;
        std::optional<PrintedRow> next = ReadRow(*rs);
        while (next) {
            const PrintedRow row = std::move(*next);
            rs->MoveNext();
            next = rs->EOF_() ? std::nullopt : std::optional<PrintedRow>(ReadRow(*rs));
            const QStringList& values = row.values;

            // A claim's subtotal stands under its own lines, before a new group's heading.
            if (a.claimSubtotals && (!accountUnderWay || values[colAcctNum] != account)) {
                if (accountUnderWay) {
                    PrintRow(SubtotalRow(layout, accountFee, accountPaid));
                    PrintRule(PrnRuleHeight);
                }
                accountFee = Currency();
                accountPaid = Currency();
                account = values[colAcctNum];
                accountUnderWay = true;
            }
            if (a.thirdPartyGrouping && (!groupUnderWay || values[colType] != group)) {
                // The first group's heading comes with the page's title block, and so
                // does the heading of a group whose page the last row began.
                if (groupUnderWay && PrnPageCount == pageOfLastRow) {
                    if (HeadingFits())
                        PrintHeadingBlock();
                    else
                        NewPage();
                }
                group = values[colType];
                groupUnderWay = true;
            }
            const long category = CategoryOf(a, values[colType]);
            totals.seen[category] = true;
            if (sums) {
                totals.fee[category] += row.fee;
                totals.paid[category] += row.paid;
            }
            patients.insert(values[colPatientID]);
            if (a.claimSubtotals) {
                accountFee += row.fee;
                accountPaid += row.paid;
            }
            if (a.thirdPartyGrouping) {
                PrnSubtitle = ThirdPartyHeading(group);
                if (PrnY == -1)
                    NewPage();
                // A page this row fills up begins under the heading of the row after it.
                PrnSubtitle = ThirdPartyHeading(next ? next->values[colType] : group);
            }
            pageOfLastRow = PrnPageCount;
            PrintRow(RowCells(layout, values, PayProgShortName(category)).join(QLatin1Char('\t')));
            ++rows;
            if (progress) {
                frmWorking& working = FormInstance<frmWorking>();
                working.StepOne();
                // Rows added since the count still fit the bar.
                if (rows > working.Max)
                    working.Max = double(rows);
            }
        }
        rs.reset();
        if (accountUnderWay)
            PrintRow(SubtotalRow(layout, accountFee, accountPaid));
        PrintClosingBlock(long(patients.size()), rows, totals);
        EndPrint();
        if (progressShown)
            UnloadForm<frmWorking>();
    } catch (const AppError& e) {
        EndFailedPrint(progressShown);
        ReportError(e, QStringLiteral("ListClaims"));
    } catch (const std::exception& e) {
        EndFailedPrint(progressShown);
        ReportError(e, QStringLiteral("ListClaims"));
    }
}

// --- the invoice to a third party --------------------------------------------------------------

struct InvoiceLine {
    QStringList cells;
    Currency fee, paid;
    QVariant thirdParty;
    qint64 claimId = 0;
    QString patientId;
};

// "Dr. " + the last name of the referring doctor, or the bare number when unknown.
QString ReferringDoctorCell(const QString& refDoc, QHash<QString, QString>& known)
{
    auto it = known.find(refDoc);
    if (it != known.end())
        return *it;
    QString cell = refDoc;
    if (!refDoc.isEmpty()) {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select LName From doctorsother Where ProviderNum = ?"),
                                         {refDoc}, dao::dbOpenForwardOnly);
        if (!rs->EOF_())
            cell = QStringLiteral("Dr. ") + FieldText(rs->Fields(0));
    }
    known.insert(refDoc, cell);
    return cell;
}

std::vector<InvoiceLine> ReadInvoiceLines(const ListPrintArguments& a)
{
    std::vector<InvoiceLine> lines;
    QHash<QString, QString> doctors;
    auto rs = OpenMainRecordset(InvoiceRowQuery(a.where, a.orderBy, gOptions[kOption3]), dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        InvoiceLine line;
        line.fee = NullToCurrency(rs->Fields(invFeeSubm));
        line.paid = NullToCurrency(rs->Fields(invFeePaid));
        for (int c : {int(invPatientName), int(invDOB), int(invPlacerID), int(invServiceDate), int(invDescription),
                      int(invNumServ)})
            line.cells << FieldText(rs->Fields(c));
        line.cells << ReferringDoctorCell(FieldText(rs->Fields(invRefDoc)), doctors);
        line.cells << FormatCurrency(line.fee) << FormatCurrency(line.paid) << FormatCurrency(line.fee - line.paid);
        line.thirdParty = rs->Fields(invThirdPartyID);
        line.claimId = rs->Fields(invClaimID).toLongLong();
        line.patientId = FieldText(rs->Fields(invPatientID));
        lines.push_back(std::move(line));
    }
    return lines;
}

// The four centred lines of the invoice provider (General/InvDoc), or none.
QStringList Letterhead()
{
    const QString id = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("InvDoc")).left(8).trimmed();
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Title, Address, City, Province, PostalCode, Phone, Fax From doctors Where DoctorID = ?"),
        {id}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return {};
    const auto f = [&rs](int c) { return FieldText(rs->Fields(c)); };
    return {f(0), f(1), f(2) + QStringLiteral(", ") + f(3) + QLatin1Char(' ') + f(4),
            QStringLiteral("Phone No. ") + f(5) + QStringLiteral(" Fax No. ") + f(6)};
}

struct Payee {
    QString name;
    QStringList lines;
};

// The payee of the first line; none when it has no third party or an unknown one.
std::optional<Payee> PayeeOf(const QVariant& thirdParty)
{
    if (thirdParty.isNull() || FieldText(thirdParty).trimmed().isEmpty())
        return std::nullopt;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Name, Address, City, Province, PostalCode From ThirdParty Where ThirdPartyID = ?"),
        {thirdParty}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    const auto f = [&rs](int c) { return FieldText(rs->Fields(c)); };
    return Payee{f(0), {f(0), f(1), f(2) + QStringLiteral(", ") + f(3) + QLatin1Char(' ') + f(4)}};
}

void PrintThirdPartyInvoice(const ListPrintArguments& a)
{
    const bool progress = a.mode == 1;
    bool progressShown = false;
    try {
        PrnHeaderOnEachPage = false;
        PrnPageNumbers = false;
        const std::vector<InvoiceLine> lines = ReadInvoiceLines(a);
        if (lines.empty()) {
            ShowNothingFound();
            return;
        }
        const QStringList letterhead = Letterhead();
        const std::optional<Payee> payee = PayeeOf(lines.front().thirdParty);
        std::vector<qint64> claims;
        QSet<qint64> seen;
        for (const InvoiceLine& line : lines)
            if (!seen.contains(line.claimId)) {
                seen.insert(line.claimId);
                claims.push_back(line.claimId);
            }
        // Recorded, claims marked, before the first line prints: a printer
        // failure later leaves an invoice that a reprint gives again.
        const invoices::InvoiceRecord invoice = invoices::RecordInvoice(
            *gMainDb, a.invoiceBox, payee ? std::optional<QString>(payee->name) : std::nullopt, Now(), claims);

        if (progress) {
            ShowProgress(0, long(lines.size()), QStringLiteral("Printing Claims"), 0);
            progressShown = true;
        }
        PrnDC = PrinterSetupDC;
        BeginPrint(QString());
        // No engine title heads the invoice: the job takes its name here (a
        // PDF file's name).
        SetPrintDocumentTitle(QStringLiteral("Invoice ") + invoice.number);
        ApplyPrintSettings();
        for (const QString& l : letterhead)
            PrintText(l, 2, 0);
        PrintText(QString(), 2, 0);
        PrintText(QStringLiteral("Invoice No.: ") + invoice.number);
        PrintText(QStringLiteral("Invoice Date: ") + FormatShortDate(QVariant(Today())));
        if (payee) {
            PrintText(QStringLiteral("Payee: "));
            for (const QString& l : payee->lines)
                PrintText(QStringLiteral("       ") + l);
        }
        PrintText(QStringLiteral("Page ") + QString::number(PrnPageCount), 1, 0);
        PrnY -= PrnLineHeight;
        for (const Column& c : InvoiceColumns())
            AddColumn(c.header, c.width, c.align, c.left);
        PrnTitle = QString();
        PrintTitleBlock();
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;

        const bool sums = gAccessLevel == 0;
        CategoryTotals totals;
        totals.seen[kThirdPartyCategory] = true;
        QSet<QString> patients;
        long rows = 0;
        for (const InvoiceLine& line : lines) {
            if (sums) {
                totals.fee[kThirdPartyCategory] += line.fee;
                totals.paid[kThirdPartyCategory] += line.paid;
            }
            patients.insert(line.patientId);
            PrintRow(line.cells.join(QLatin1Char('\t')));
            ++rows;
            if (progress)
                FormInstance<frmWorking>().StepOne();
        }
        PrintClosingBlock(long(patients.size()), rows, totals, true);
        EndPrint();
        if (progressShown)
            UnloadForm<frmWorking>();
    } catch (const AppError& e) {
        EndFailedPrint(progressShown);
        ReportError(e, QStringLiteral("ListClaims"));
    } catch (const std::exception& e) {
        EndFailedPrint(progressShown);
        ReportError(e, QStringLiteral("ListClaims"));
    }
}

// --- mode 2: the result grid and its totals -------------------------------------------------------

// A cell of the grid: amounts in the currency format, dates in the short-date format.
QString GridText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<Currency>())
        return FormatCurrency(value.value<Currency>());
    return FieldText(value);
}

// The sums are read with the rows: for each of the categories 0 to 4 the
// amounts of its rows (the claim type compared exactly, as PayProgIndex
// does), then those of the rows without a type, then the amounts of every
// row; an empty amount counts 0, so that each category's count is its number
// of rows.
QString CategorySumColumns(bool thirdPartyGrouping, int& summed)
{
    QString columns;
    summed = 2;
    if (!thirdPartyGrouping) {
        const auto sums = [&columns](const QString& test) {
            columns += QLatin1Char(',') + test + QStringLiteral("Nz(I.FeeSubm,0),Null)");
            columns += QLatin1Char(',') + test + QStringLiteral("Nz(I.FeePaid,0),Null)");
        };
        for (int k = 0; k < kThirdPartyCategory; ++k)
            sums(QStringLiteral("IIf(StrComp(C.PayProg,'") + PayProgOfIndex(k) + QStringLiteral("',0)=0,"));
        // Blanks compare equal to the empty text.
        sums(QStringLiteral("IIf(Nz(C.PayProg,'')='',"));
        summed += 2 * (kThirdPartyCategory + 1);
    }
    return columns + QStringLiteral(",Nz(I.FeeSubm,0),Nz(I.FeePaid,0)");
}

CategoryTotals TotalsOf(const std::vector<dao::MoneyColumnTotal>& sums, long rows, bool thirdPartyGrouping)
{
    CategoryTotals totals;
    const bool full = gAccessLevel == 0;
    const size_t grand = sums.size() - 2;
    Currency fee = NullToCurrency(sums[grand].sum), paid = NullToCurrency(sums[grand + 1].sum);
    long long counted = 0;
    if (!thirdPartyGrouping) {
        const auto take = [&](int k, size_t column) {
            const dao::MoneyColumnTotal& f = sums[column];
            const dao::MoneyColumnTotal& p = sums[column + 1];
            totals.seen[k] = f.count > 0;
            counted += f.count;
            totals.fee[k] = NullToCurrency(f.sum);
            totals.paid[k] = NullToCurrency(p.sum);
            fee -= totals.fee[k];
            paid -= totals.paid[k];
        };
        for (int k = 0; k < kThirdPartyCategory; ++k)
            take(k, size_t(2 * k));
        take(kNoTypeCategory, size_t(2 * kThirdPartyCategory));
    }
    // Every other claim type is a third party.
    totals.seen[kThirdPartyCategory] = rows > counted;
    totals.fee[kThirdPartyCategory] = fee;
    totals.paid[kThirdPartyCategory] = paid;
    if (!full)
        for (int k = 0; k < kCategories; ++k)
            totals.fee[k] = totals.paid[k] = Currency();
    return totals;
}

void SetTwipsGeometry(QLabel& label, int top, int height)
{
    label.setGeometry(label.x(), TwipsToPixels(top), label.width(), std::max(0, TwipsToPixels(height)));
}

void ShowTotals(ClaimResultTarget& t, long patients, long rows, const CategoryTotals& totals)
{
    QString names, fees, paids;
    const int line = t.TotalsLineHeight();
    int height = 0;
    ForEachTotalLine(totals, [&](const QString& label, Currency fee, Currency paid, bool last) {
        const QString end = last ? QString() : kCrLf;
        names += label + end;
        fees += FormatCurrency(fee) + end;
        paids += FormatCurrency(paid) + end;
        height += line;
    });
    t.TotalsLabel(0).setText(QString::number(patients) + QStringLiteral(" unique patients found.") + kCrLf +
                             QString::number(rows) + QStringLiteral(" claim records found."));
    t.TotalsLabel(1).setText(names);
    t.TotalsLabel(2).setText(fees);
    t.TotalsLabel(3).setText(paids);
    // The totals stand on the bottom of the frame; the grid ends above them.
    const QLabel& border = t.BorderLabel();
    const int top = TopTwips(border) + HeightTwips(border) - height - 120;
    for (int k = 0; k < 4; ++k)
        SetTwipsGeometry(t.TotalsLabel(k), top, height);
    FlexGrid& grid = t.ResultGrid();
    grid.Move(grid.Left(), grid.Top(), grid.Width(), top - TopTwips(border) - 120);
}

void FillTarget(const ListPrintArguments& a, ClaimResultTarget& t)
{
    try {
        int summed = 0;
        const QString sums = CategorySumColumns(a.thirdPartyGrouping, summed);
        dao::TextRows read = dao::ReadTexts(
            *gMainDb, RowQuery(a.where, a.orderBy, a.thirdPartyGrouping, gOptions[kOption3], sums), GridText, summed);
        FlexGrid& grid = t.ResultGrid();
        if (read.rows.empty()) {
            ShowNothingFound();
            t.NoClaimsHint().setVisible(true);
            t.ClearPage();
            grid.SetTextMatrix(1, 1, QString());
            return;
        }
        if (read.totals.size() != size_t(summed))
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("ListClaims"));
        for (int k = 0; k < 4; ++k) {
            t.TotalsLabel(k).clear();
            SetTwipsGeometry(t.TotalsLabel(k), TopTwips(t.TotalsLabel(k)), 0);
        }
        grid.SetRows(2);

        const Layout layout = GridLayout(a.showErrors, a.thirdPartyGrouping);
        const QString zero = FormatCurrency(Currency());
        const long rows = long(read.rows.size());
        QSet<QString> patients;
        QLabel& percent = t.PercentLabel();
        long done = 0;
        for (QStringList& values : read.rows) {
            for (int c : {int(colFeeSubm), int(colFeePaid)})
                if (values[c].isEmpty())
                    values[c] = zero;
            patients.insert(values[colPatientID]);
            values = RowCells(layout, values, PayProgShortName(CategoryOf(a, values[colType])));
            if (++done % 32 == 0) {
                percent.setText(QString::number(done * 100 / rows) + QLatin1Char('%'));
                percent.repaint();
            }
        }
        const int cols = int(read.rows.front().size());
        // Replaces the empty first row as well.
        grid.LoadTexts(cols, std::move(read.rows));
        ShowTotals(t, long(patients.size()), rows, TotalsOf(read.totals, rows, a.thirdPartyGrouping));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("ListClaims"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("ListClaims"));
    }
}

}  // namespace

void ListClaims(const ListPrintArguments& arguments, ClaimResultTarget* target)
{
    if (arguments.mode == 2) {
        if (target)
            FillTarget(arguments, *target);
        return;
    }
    if (gPrinting)
        return;
    gPrinting = true;
    if (arguments.invoiceFlag)
        PrintThirdPartyInvoice(arguments);
    else
        PrintReport(arguments);
    gPrinting = false;
}
