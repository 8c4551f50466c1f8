// What the claim window prints: the invoice or receipt of a stored claim, the
// requisition labels of its services, and the one-claim sheet of the entry
// page. Everything a document shows is read before its job begins, so no
// read lock is held while the progress window lets events run, and a job that
// fails half-way is thrown away rather than printed in part.
#include "claims/entry/frmClaim.h"

#include "claims/entry/LineGridGeometry.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "patients/printing/BagLabel.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Currency.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "printing/PrintHelpers.h"
#include "printing/frmRadioLabel.h"
#include "printing/modPrint.h"
#include "printing/modPrintLabelText.h"
#include "printing/modPrintNew.h"

#include <QGuiApplication>
#include <QPainter>
#include <optional>
#include <vector>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Null and an empty string come out alike here, so callers need a single isEmpty() test, as
// PrintInvoice does for the claim's DoctorID.
QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QString RecordText(const dao::Recordset& rs, const char* name)
{
    return TextOf(rs.Fields(QString::fromLatin1(name)));
}

struct PostalAddress {
    QString street, city, province, postalCode;
};

// Works for doctors, patients and thirdparty rows because the same four column names are read from
// each. The recordset must stand on a row, so callers test EOF_() first.
PostalAddress ReadAddress(const dao::Recordset& rs)
{
    return {RecordText(rs, "Address"), RecordText(rs, "City"), RecordText(rs, "Province"), RecordText(rs, "PostalCode")};
}

QString OptionText(const QString& key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), key);
}

// Keys fill the ? marks in order. The caller owns the recordset and it ends with the caller's
// scope, which is why several reads below sit in their own braces.
std::unique_ptr<dao::Recordset> ReadRows(const QString& sql, const QVariantList& keys)
{
    return gMainDb->OpenRecordset(sql, keys, dao::dbOpenSnapshot);
}

// "City, ON K1A 0B1"; without a city no comma: " ON K1A 0B1".
QString CityLine(const QString& city, const QString& province, const QString& postalCode)
{
    // The spaces are added whatever is missing, so the result is never empty: three empty parts
    // still give two spaces.
    return city + (city.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral(" ") + province +
           QStringLiteral(" ") + postalCode;
}

// ---- the invoice and receipt document ---------------------------------------------------

struct InvoiceItem {
    QString code;
    QString description;
    QString date;
    // Kept as text because it is printed as stored and never added up.
    QString count;
    Currency amount;
    Currency paid;
};

// Filled by PrintInvoice and then only read by PrintInvoiceDocument, which makes no database reads
// of its own. A new fact on the page needs a field here and a read in PrintInvoice.
struct InvoiceData {
    // Set when the claim's PayProg begins with T. It adds the payer block and the insurance
    // number, and chooses which option hides the health number.
    bool thirdParty = false;
    QString acctNum, regNum;
    // Provider.
    QString title, phone, fax, email;
    PostalAddress address;
    // Patient: the claim's own name when the patient row is gone.
    QString nameLine;
    // False leaves healthNum, versionCode and patientAddress empty, and the document then omits
    // those lines instead of printing blank ones.
    bool patientOnFile = false;
    QString healthNum, versionCode;
    PostalAddress patientAddress;
    // Payer of a Third Party claim.
    bool payerOnFile = false;
    QString payerName, payerContact;
    PostalAddress payerAddress;
    // True for every receipt; for an invoice, only when at least one item has FeePaid above zero.
    bool paidColumn = false;
    std::vector<InvoiceItem> items;
};

// An all-digit code is the office's own; any other is the ministry's, found by
// its first four characters.
QString InvoiceDescription(const QString& code)
{
    if (IsAllDigits(code)) {
        // The whole code is matched here, and a code without a row gets an empty description; the
        // fallback wording below is for ministry codes alone.
        auto rs = ReadRows(QStringLiteral("Select Description From servicecodesdirect Where ServiceCode=?"), {code});
        return rs->EOF_() ? QString() : TextOf(rs->Fields(QStringLiteral("Description")));
    }
    // For example A007A is looked up as A007. A missing row and an empty description both fall
    // back to "OHIP Service Code A007A", with the full code.
    auto rs = ReadRows(QStringLiteral("Select Description From servicecodes Where ServiceCode=?"), {code.left(4)});
    const QString description = rs->EOF_() ? QString() : TextOf(rs->Fields(QStringLiteral("Description")));
    return description.isEmpty() ? QStringLiteral("OHIP Service Code ") + code : description;
}

// Size and weight are shared print state: they hold for all later text until the next call, so a
// caller that turns bold on has to turn it off again.
void SetFont(long size, bool bold)
{
    PrnFontSize = size;
    PrnBold = bold;
    SetPrintFont();
}

// Moves the print position down by a quarter of the current line height, so a line height of 40
// gives 10. The gap follows the font set last.
void QuarterLine()
{
    PrnY += PrnRound(double(PrnLineHeight) / 4);
}

// Draws from top to bottom by moving the shared PrnY. Errors are not caught here: they pass to
// PrintInvoice, which aborts the job. step is called four times, a number that ShowProgress in
// PrintInvoice counts on.
void PrintInvoiceDocument(const InvoiceData& d, bool receipt, const std::function<void()>& step)
{
    PrnDC = PrinterSetupDC;
    // These switches are shared by the print routines, so they are set for this document before
    // BeginPrint rather than left as an earlier job had them.
    PrnHeaderOnEachPage = false;
    PrnPageNumbers = false;
    BeginPrint(QString());
    SetPrintDocumentTitle(receipt ? QStringLiteral("Receipt") : QStringLiteral("Invoice"));
    ApplyPrintSettings();
    NewPage();

    SetFont(gPrintHeaderFontSize, false);
    PrintText(receipt ? QStringLiteral("Receipt") : QStringLiteral("Invoice"), 2);
    SetFont(gPrintFontSize, true);
    PrnY += PrnLineHeight;
    step();
    SetFont(gPrintFontSize, false);
    if (!receipt)
        PrintText(QStringLiteral("Please make cheques payable to:"), 2);
    SetFont(gPrintHeaderFontSize, false);
    // Comes from the global that PrintInvoice fills just before this call, not from d, so the two
    // functions must run in that order.
    PrintText(gMsgProviderName, 2);
    SetFont(gPrintFontSize, false);
    if (!d.title.isEmpty()) {
        SetFont(gPrintFontSize, true);
        PrintText(d.title, 2);
        SetFont(gPrintFontSize, false);
    }
    PrintText(d.address.street, 2);
    PrintText(CityLine(d.address.city, d.address.province, d.address.postalCode), 2);
    if (!d.phone.isEmpty())
        PrintText(QStringLiteral("Phone: ") + d.phone, 2);
    if (!d.fax.isEmpty())
        PrintText(QStringLiteral("Fax: ") + d.fax, 2);
    if (!d.email.isEmpty())
        PrintText(QStringLiteral("E-mail: ") + d.email, 2);
    PrnY += PrnLineHeight;

    PrintText(QStringLiteral("Bill To:"), 0);
    // On a Third Party claim the payer is billed and the patient follows under a separate heading.
    // Otherwise the patient's lines come straight after "Bill To:". A payer without a row leaves
    // that heading with nothing beneath it.
    if (d.thirdParty) {
        if (d.payerOnFile) {
            SetFont(gPrintFontSize, true);
            PrintText(d.payerName, 0);
            PrintText(d.payerContact, 0);
            SetFont(gPrintFontSize, false);
            PrintText(d.payerAddress.street, 0);
            PrintText(d.payerAddress.city + QStringLiteral(", ") + d.payerAddress.province + QStringLiteral(" ") +
                          d.payerAddress.postalCode,
                      0);
        }
        PrnY += PrnLineHeight;
        PrintText(QStringLiteral("Patient:"), 0);
    }

    // The patient's lines and the account details share one band of the page. PrnY goes back to
    // blockTop twice: once for the labels at 600 and once for their values at 760.
    const long blockTop = PrnY;
    // The patient's lines break short of the account number and date beside them.
    const auto patientLine = [](const QString& text) { PrintTextInSpan(text, 0, 580); };
    SetFont(gPrintFontSize, true);
    patientLine(d.nameLine);
    SetFont(gPrintFontSize, false);
    // Two separate options hide the health number: index 8 for Third Party claims, index 16 for
    // the rest.
    const bool hideHealthNum = d.thirdParty ? gOptions[8] : gOptions[16];
    if (d.patientOnFile && !d.healthNum.isEmpty() && !hideHealthNum)
        patientLine(QStringLiteral("Health Card Number: ") + d.healthNum + QStringLiteral(" ") + d.versionCode);
    // Trimmed only for the test, so a number made of spaces prints no line; the text itself is
    // printed as stored.
    if (d.thirdParty && !d.regNum.trimmed().isEmpty())
        patientLine(QStringLiteral("Private Insurance Number: ") + d.regNum);
    if (d.patientOnFile) {
        patientLine(d.patientAddress.street);
        patientLine(CityLine(d.patientAddress.city, d.patientAddress.province, d.patientAddress.postalCode));
    }
    // Remembered before PrnY is moved back, because the table has to start below the patient's
    // lines, which vary in number.
    const long blockBottom = PrnY;
    PrnY = blockTop;
    PrintText(QStringLiteral("Account #:"), 0, 600);
    PrintText(QStringLiteral("Date:"), 0, 600);
    PrnY = blockTop;
    PrintText(d.acctNum, 0, 760);
    PrintText(FormatShortDate(Today()), 0, 760);
    // The extra line matters when the patient's name stands alone: that block is one line high,
    // but Account # and Date beside it take two.
    PrnY = blockBottom + PrnLineHeight;

    // Both layouts add up to 1000: 100 + 520 + 120 + 120 + 140 without the paid column, and 100 +
    // 380 + 120 + 120 + 140 + 140 with it. The description gives up the 140 that the paid column
    // takes.
    AddColumn(QString(), 100, 0);
    AddColumn(QString(), d.paidColumn ? 380 : 520, 0);
    AddColumn(QString(), 120, 2);
    AddColumn(QString(), 120, 1);
    AddColumn(QString(), 140, 1);
    if (d.paidColumn)
        AddColumn(QString(), 140, 1);
    PrintRule(PrnRuleHeight);
    QuarterLine();
    // The heading takes two rows. The empty second cell keeps "Service" above "Date" and "# of"
    // above "Services".
    PrintRow(QStringLiteral("Service\t\tService\t# of"));
    PrintRow(QStringLiteral("Code\tDescription\tDate\tServices\tAmount") +
             (d.paidColumn ? QStringLiteral("\tPaid") : QString()));
    QuarterLine();
    PrintRule(PrnRuleHeight);
    QuarterLine();
    step();

    Currency total, paidTotal;
    // Totals are summed from the very rows being printed, so they agree with the lines above them.
    // paidTotal is gathered only when the column is shown.
    for (const InvoiceItem& item : d.items) {
        total += item.amount;
        QString row = QStringList{item.code, item.description, item.date, item.count, FormatCurrency(item.amount)}
                          .join(u'\t');
        if (d.paidColumn) {
            paidTotal += item.paid;
            row += QStringLiteral("\t") + FormatCurrency(item.paid);
        }
        PrintRow(row);
    }
    step();
    QuarterLine();
    PrintRule(PrnRuleHeight);
    QuarterLine();

    SetFont(gPrintFontSize, true);
    // The tabs place the label in the third column, the total under Amount and the paid total
    // under Paid.
    PrintRow(QStringLiteral("\t\tTotal:\t\t") + FormatCurrency(total) +
             (d.paidColumn ? QStringLiteral("\t") + FormatCurrency(paidTotal) : QString()));
    // One more tab than the total row puts the balance under Paid. Amounts of 80.00 with 50.00
    // paid show 30.00 there.
    if (d.paidColumn)
        PrintRow(QStringLiteral("\t\tBalance:\t\t\t") + FormatCurrency(total - paidTotal));
    PrnY += PrnLineHeight;
    SetFont(gPrintFontSize, false);

    PrintMessageText(receipt ? gReceiptMessage : gInvoiceMessage);
    EndPrint();
    step();
}

// ---- requisition labels ------------------------------------------------------------------

struct LabelGroup {
    QString lines;   // each description followed by CR LF
    // Zero means that the claim has no item for the letter; callers then print nothing.
    int count = 0;
    // The date of the item with the highest ItemID in the group, which need not be the latest
    // date.
    QString lastDate;
};

struct LabelItem {
    // Upper case whatever the stored code uses, so a007a and A007A share a label. The code itself
    // keeps its case.
    QChar letter;
    QString code;
    QVariant date;
};

// The claim's items whose code begins with a letter (only that letter when
// given), in ItemID order.
std::vector<LabelItem> ReadLabelItems(const QString& claimId, const std::optional<QChar>& onlyLetter)
{
    // The id arrives as text from window boxes as well as from a save. Spaces around it are
    // accepted, but an empty or non-numeric id raises the error; both label methods catch it and
    // print nothing.
    bool isNumber = false;
    const qlonglong id = claimId.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        RaiseError(13, QStringLiteral("Type mismatch"), QStringLiteral("PrintClaimLabels"));
    std::vector<LabelItem> items;
    // The order matters twice: it sets the order of the lines on a label and decides which item
    // gives the label its date.
    auto rs = ReadRows(QStringLiteral("Select ServiceCode, ServiceDate From items Where ClaimID=? Order By ItemID"), {id});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString code = TextOf(rs->Fields(QStringLiteral("ServiceCode")));
        // An empty code gives the null character, which sorts below A and is skipped by the same
        // test that drops codes beginning with a digit.
        const QChar letter = code.isEmpty() ? QChar() : code.at(0).toUpper();
        if (letter < u'A' || letter > u'Z' || (onlyLetter && letter != *onlyLetter))
            continue;
        items.push_back({letter, code, rs->Fields(QStringLiteral("ServiceDate"))});
    }
    return items;
}

// One letter's label, read only when its turn comes, so the letters before a
// code without its servicecodes row still print. That code is given back in
// missingCode, and the labels stop there.
LabelGroup ReadLabelGroup(const std::vector<LabelItem>& items, QChar letter, QString& missingCode)
{
    // Scans the whole list for one letter and looks up each match. Callers must test missingCode
    // before count, because a failed lookup also returns an empty group with count 0.
    LabelGroup group;
    for (const LabelItem& item : items) {
        if (item.letter != letter)
            continue;
        // The same four-character key as on the invoice, but here a missing row stops the labels
        // instead of getting a substitute text.
        auto rs = ReadRows(QStringLiteral("Select Description From servicecodes Where ServiceCode=?"), {item.code.left(4)});
        if (rs->EOF_()) {
            missingCode = item.code;
            return {};
        }
        // An item whose description is Null still adds an empty line and counts, so lines and
        // count stay in step.
        group.lines += TextOf(rs->Fields(QStringLiteral("Description"))) + CrLf;
        group.count += 1;
        group.lastDate = FormatShortDate(item.date);
    }
    return group;
}

// A service code the labels could not describe: the office is told which.
void ReportMissingLabelCode(const QString& code)
{
    // The error is built only to be reported, not thrown, so the caller carries on after the
    // message.
    ReportError(AppError(3021, QStringLiteral("No current record."), QStringLiteral("PrintClaimLabels")),
                QStringLiteral("PrintClaimLabels\r\nServiceCode: ") + code);
}

// The provider's title on a label; empty when the provider is not on file.
QString ProviderTitle(const QString& doctorId)
{
    auto doctor = ReadRows(QStringLiteral("Select Title From doctors Where DoctorID=?"), {doctorId});
    return doctor->EOF_() ? QString() : RecordText(*doctor, "Title");
}

// SimpleLabel/Simple + letter: how many times the letter's label prints.
long LabelCopies(QChar letter)
{
    // No setting means one copy and "3" means three. Text that is not a number raises an error,
    // which in PrintClaimLabels ends the run at that letter without a message.
    const QString text = GetSetting(AppName(), QStringLiteral("SimpleLabel"), QStringLiteral("Simple") + letter).trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const double copies = text.toDouble(&ok);
    if (!ok)
        RaiseError(13, QStringLiteral("Type mismatch"), QStringLiteral("PrintClaimLabels"));
    return PrnRound(copies);
}

// The picture of the service-label button: a small label with three lines.
QPixmap LabelPicture()
{
    QPixmap picture(14, 12);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // Qt's one-pixel pen draws the right and bottom edges at x = 13 and y = 11, the last pixels of
    // the 14 by 12 picture.
    p.drawRect(0, 0, 13, 11);
    for (int y : {3, 5, 8})
        p.drawLine(3, y, 10, y);
    return picture;
}

}  // namespace

// ---- the invoice and receipt --------------------------------------------------------------

void frmClaim::PrintInvoice(long ClaimID, long InvType, const InvoicePrintOptions& options)
{
    // Only 1 makes a receipt; every other value gives an invoice.
    const bool receipt = InvType == 1;
    // Both lambdas below hold this flag by reference, so they do nothing until the window is
    // shown. closeProgress clears it again, which makes a second call harmless.
    bool progress = false;
    const auto step = [&progress] {
        if (progress)
            FormInstance<frmWorking>().StepOne();
    };
    const auto closeProgress = [&progress] {
        if (progress)
            UnloadForm<frmWorking>();
        progress = false;
    };
    try {
        if (options.progressWindow) {
            // The 8 matches the step() calls of a full run: four in this method and four in
            // PrintInvoiceDocument. Adding or removing one means changing this number.
            ShowProgress(0, 8, QStringLiteral("Printing..."), 0);
            progress = true;
        }
        InvoiceData d;
        QVariant patientId, thirdPartyId;
        QString doctorId, claimFName, claimLName, claimPatientId;
        {
            // The values are copied out so that the recordset can end with this block, before
            // step() is called.
            auto claim = ReadRows(QStringLiteral("Select * From claims Where ClaimID=?"), {qlonglong(ClaimID)});
            if (claim->EOF_())
                RaiseError(3021, QStringLiteral("No current record."), QStringLiteral("PrintInvoice"));
            // left(1) copes with an empty PayProg: it gives an empty string, and the claim is
            // simply not Third Party.
            d.thirdParty = TextOf(claim->Fields(QStringLiteral("PayProg"))).left(1) == u'T';
            doctorId = TextOf(claim->Fields(QStringLiteral("DoctorID")));
            patientId = claim->Fields(QStringLiteral("PatientID"));
            thirdPartyId = claim->Fields(QStringLiteral("ThirdPartyID"));
            d.regNum = TextOf(claim->Fields(QStringLiteral("RegNum")));
            d.acctNum = TextOf(claim->Fields(QStringLiteral("AcctNum")));
            claimFName = TextOf(claim->Fields(QStringLiteral("FName")));
            claimLName = TextOf(claim->Fields(QStringLiteral("LName")));
            claimPatientId = TextOf(patientId);
        }
        step();

        // A claim without a doctor is printed for the one remembered in General/LastInvDoc. If
        // that is empty too, the method ends without a message, and the window has to be closed by
        // hand first.
        if (doctorId.isEmpty()) {
            doctorId = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastInvDoc"));
            if (doctorId.isEmpty()) {
                closeProgress();
                return;
            }
        }
        {
            auto doctor = ReadRows(QStringLiteral("Select * From doctors Where DoctorID=?"), {doctorId});
            if (doctor->EOF_())
                RaiseError(3021, QStringLiteral("No current record."), QStringLiteral("PrintInvoice"));
            // These globals keep their values after the job. PrintInvoiceDocument prints the name
            // from here, while the title also goes into d.
            gMsgProviderName = RecordText(*doctor, "FName") + QStringLiteral(" ") + RecordText(*doctor, "LName");
            gMsgProviderTitle = RecordText(*doctor, "Title");
            gMsgProviderNumber = RecordText(*doctor, "ProviderNum");
            d.title = gMsgProviderTitle;
            d.address = ReadAddress(*doctor);
            d.phone = RecordText(*doctor, "Phone");
            d.fax = RecordText(*doctor, "Fax");
            d.email = RecordText(*doctor, "Email");
        }
        step();

        // Starts from the claim's own copy of the names and id. They stay in use when PatientID is
        // Null or its row is gone, and are replaced together when the row exists.
        QString fname = claimFName, lname = claimLName, shownId = claimPatientId;
        if (!patientId.isNull()) {
            auto patient = ReadRows(QStringLiteral("Select * From patients Where PatientID=?"), {patientId});
            if (!patient->EOF_()) {
                d.patientOnFile = true;
                fname = RecordText(*patient, "FName");
                lname = RecordText(*patient, "LName");
                shownId = RecordText(*patient, "PatientID");
                d.healthNum = RecordText(*patient, "HealthNum");
                d.versionCode = RecordText(*patient, "VersionCode");
                d.patientAddress = ReadAddress(*patient);
            }
        }
        d.nameLine = fname + QStringLiteral(" ") + lname;
        // With the option on, patient 123 is printed as the name followed by " (123)".
        if (options.patientIdAfterName)
            d.nameLine += QStringLiteral(" (") + shownId + QStringLiteral(")");
        step();

        d.paidColumn = receipt;
        if (!receipt) {
            auto paid = ReadRows(QStringLiteral("Select Count(*) As N From items Where ClaimID=? And FeePaid>0"),
                                 {qlonglong(ClaimID)});
            // Count(*) without grouping always returns one row, so no EOF_() test is needed.
            d.paidColumn = NullToLong(paid->Fields(QStringLiteral("N"))) > 0;
        }
        {
            auto items = ReadRows(QStringLiteral("Select ServiceCode, ServiceDate, NumServ, FeeSubm, FeePaid From items "
                                                 "Where ClaimID=? Order By ItemID"),
                                  {qlonglong(ClaimID)});
            for (; !items->EOF_(); items->MoveNext()) {
                InvoiceItem item;
                item.code = TextOf(items->Fields(QStringLiteral("ServiceCode")));
                item.date = FormatShortDate(items->Fields(QStringLiteral("ServiceDate")));
                item.count = TextOf(items->Fields(QStringLiteral("NumServ")));
                item.amount = NullToCurrency(items->Fields(QStringLiteral("FeeSubm")));
                item.paid = NullToCurrency(items->Fields(QStringLiteral("FeePaid")));
                d.items.push_back(std::move(item));
            }
        }
        // Looked up after the items recordset has ended, with one query for each item, so the two
        // reads never overlap.
        for (InvoiceItem& item : d.items)
            item.description = InvoiceDescription(item.code);
        if (d.thirdParty && !thirdPartyId.isNull()) {
            // A missing payer row is not an error: payerOnFile stays false and the invoice prints
            // without the payer's lines.
            auto payer = ReadRows(QStringLiteral("Select * From thirdparty Where ThirdPartyID=?"), {thirdPartyId});
            if (!payer->EOF_()) {
                d.payerOnFile = true;
                d.payerName = RecordText(*payer, "Name");
                d.payerContact = RecordText(*payer, "Contact");
                d.payerAddress = ReadAddress(*payer);
            }
        }
        step();

        PrintInvoiceDocument(d, receipt, step);
        closeProgress();
    } catch (const AppError& error) {
        // Failed reads arrive here before BeginPrint has run, so AbortPrint is also called with no
        // job begun. The progress window is closed before the message appears, and the error goes
        // no further, so PrintAfterSave continues with the labels.
        AbortPrint();
        closeProgress();
        ReportError(error, QStringLiteral("Print Invoice/Receipt"));
    } catch (const std::exception& error) {
        AbortPrint();
        closeProgress();
        ReportError(error, QStringLiteral("Print Invoice/Receipt"));
    }
}

// ---- after the save ---------------------------------------------------------------------------

void frmClaim::PrintAfterSave(long claimId, bool newClaim)
{
    // Only D and T claims get an invoice or receipt, and the save-as-paid box decides which of the
    // two.
    const QChar type = txtPayProg->Text().isEmpty() ? QChar() : txtPayProg->Text().at(0);
    if (type == u'D' || type == u'T') {
        const bool receipt = chkSaveAsPaid.isChecked();
        bool print = false;
        // Mode 0 prints, 1 asks, and 3 follows an option of its own for each claim type. Any other
        // value, 2 included, prints nothing.
        switch (receipt ? gPrintReceiptMode : gPrintInvoiceMode) {
        case 0:
            print = true;
            break;
        case 1:
            print = AskYesNo(receipt ? QStringLiteral("Would you like a receipt to be printed?")
                                     : QStringLiteral("Would you like an invoice to be printed?"));
            break;
        case 3: {
            // A receipt for a D claim reads RecPrint0; an invoice for a T claim reads InvPrint1.
            const QString key = QString::fromLatin1(receipt ? "RecPrint" : "InvPrint") + (type == u'D' ? u'0' : u'1');
            print = OptionText(key) == QLatin1String("1");
            break;
        }
        default:
            break;
        }
        if (print)
            PrintInvoice(claimId, receipt ? 1 : 0);
    }
    // Labels belong to the first save only; saving a stored claim again can reprint the invoice
    // but not the labels.
    if (!newClaim)
        return;
    const QString bagType = OptionText(QStringLiteral("BagType"));
    if (bagType == QLatin1String("1")) {
        PrintClaimLabels(QString::number(claimId));
    } else if (bagType == QLatin1String("2")) {
        // From the stored patient, so a patient being edited in the patient window stays as it is.
        BagLabelRequest request;
        request.patient = txtPatientID->Text();
        request.source = BagLabelRequest::PatientRow;
        PrintBagLabel(request);
    }
}

// ---- requisition labels ------------------------------------------------------------------------

void frmClaim::PrintClaimLabels(const QString& claimId)
{
    // The other label method, PrintServiceLabel, has the same test; keep the two alike.
    if (LabelType != 1 && LabelType != 3)
        return;
    // Declared outside the try block so that the missing code can still be reported after the loop
    // has stopped.
    QString missingCode;
    try {
        const std::vector<LabelItem> items = ReadLabelItems(claimId, std::nullopt);
        // Read once for all letters, and not at all when the claim has no label items.
        const QString title = items.empty() ? QString() : ProviderTitle(txtDoctor->Text());
        // One label per letter, from A to Z. Codes A007A, G010A and A001A give an A label with two
        // lines and a count of 2, then a G label with one.
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
            const LabelGroup group = ReadLabelGroup(items, QChar(letter), missingCode);
            if (!missingCode.isEmpty())
                break;
            if (group.count == 0)
                continue;
            const long copies = LabelCopies(QChar(letter));
            long done = 0;
            // The test comes after the printing, so a setting of 0 still gives one label; 3 gives
            // three.
            do {
                // The items come from the stored claim, but the patient, doctor and referral
                // details come from the window's boxes, so the window must still show this claim.
                PrintRequisitionLabel(txtLName->Text(), txtFName->Text(), txtPatientID->Text(), txtHealthNum->Text(),
                                      txtDOB->Text(), txtSex->Text(), title, txtPlacer->Text(), group.lastDate,
                                      txtRefDoc->Text(), group.lines, txtVerCode->Text(), group.count);
                ++done;
            } while (done < copies);
        }
    } catch (const std::exception&) {
        // Labels are a side matter of the save: the claim stays as stored.
    }
    if (!missingCode.isEmpty())
        ReportMissingLabelCode(missingCode);
}

// Prints one letter's label once, whatever number of copies LabelCopies would give. Only the first
// character of letter is used. A missing service code is reported; other errors end the method
// without a message.
void frmClaim::PrintServiceLabel(const QString& claimId, const QString& letter)
{
    if ((LabelType != 1 && LabelType != 3) || letter.isEmpty())
        return;
    const QChar wanted = letter.at(0).toUpper();
    QString missingCode;
    try {
        const LabelGroup group = ReadLabelGroup(ReadLabelItems(claimId, wanted), wanted, missingCode);
        if (!missingCode.isEmpty()) {
            ReportMissingLabelCode(missingCode);
            return;
        }
        if (group.count == 0)
            return;
        const QString title = ProviderTitle(txtDoctor->Text());
        PrintRequisitionLabel(txtLName->Text(), txtFName->Text(), txtPatientID->Text(), txtHealthNum->Text(),
                              txtDOB->Text(), txtSex->Text(), title, txtPlacer->Text(), group.lastDate,
                              txtRefDoc->Text(), group.lines, txtVerCode->Text(), group.count);
    } catch (const std::exception&) {
    }
}

void frmClaim::BuildPrintServiceButton(QWidget* page)
{
    cmdPrintService = new QPushButton(page);
    cmdPrintService->setObjectName(QStringLiteral("cmdPrintService"));
    // Qt makes push buttons in a dialog auto-default; turned off so that Enter in a box does not
    // press this one.
    cmdPrintService->setAutoDefault(false);
    cmdPrintService->setIcon(LabelPicture());
    // Positions are in twips: 1515 to the right of the grid's left edge and 30 below its frame.
    MoveTwips(cmdPrintService, kGridLeft + 1455 + 60, kGridTop + kGridFrameHeight + 30, 330, 285);
    // Stays hidden until ShowPrintServiceButton has read the options.
    cmdPrintService->hide();
    connect(cmdPrintService, &QPushButton::clicked, this, &frmClaim::cmdPrintService_Click);
}

// Needs the button to exist, so it must run after BuildPrintServiceButton. The two BagType values
// allowed here are the two that cmdPrintService_Click handles.
void frmClaim::ShowPrintServiceButton()
{
    const QString bagType = OptionText(QStringLiteral("BagType"));
    cmdPrintService->setVisible(OptionText(QStringLiteral("EnableBag")) == QLatin1String("1") &&
                                (bagType == QLatin1String("1") || bagType == QLatin1String("2")));
}

void frmClaim::cmdPrintService_Click()
{
    // The account number also stands in for an empty claim id below, so this test guarantees that
    // the id passed on is not empty.
    if (txtAcctNum->Text().isEmpty())
        return;
    if (OptionText(QStringLiteral("BagType")) == QLatin1String("1")) {
        const QString choice = FormInstance<frmRadioLabel>().Choose(this);
        // CANCEL has to be ruled out before the first character is taken, or it would be read as
        // the letter C.
        if (choice != QLatin1String("CANCEL") && !choice.isEmpty())
            PrintServiceLabel(txtClaimID->Text().isEmpty() ? txtAcctNum->Text() : txtClaimID->Text(), choice.left(1));
    } else if (OptionText(QStringLiteral("BagType")) == QLatin1String("2")) {
        // A starting value that also means "no date found". Boxes that do not parse are skipped:
        // 2024-03-02, a blank and 2024-03-05 give 2024-03-05. Dates on or before 1930-01-01 do not
        // count.
        QDate latest(1930, 1, 1);
        for (int i : txtServiceDate.Indexes())
            if (const std::optional<QDate> date = ParseDate(txtServiceDate[i].Text()); date && *date > latest)
                latest = *date;
        if (latest == QDate(1930, 1, 1))
            return;
        // An office without placer identifiers leaves the box empty: no placer, not the empty one.
        const QString placer = txtPlacer->Text().isEmpty() ? QStringLiteral("-1") : txtPlacer->Text();
        // Not used by name, but it lives until the end of this block and so throughout the
        // PrintBag call.
        BagRecordMode recordMode;
        FormInstance<frmPatients>().PrintBag(latest, txtPatientID->Text(), txtDoctor->Text(), placer);
    }
}

// ---- the claim sheet -------------------------------------------------------------------------

void frmClaim::PrintClaimSheet()
{
    // Tells the catch block whether there is a job to abort; an error while the rows are being
    // gathered comes before any job.
    bool documentOpen = false;
    try {
        // Ends with the try block, so it is gone before an error is reported or the form is
        // cleared.
        WaitCursor busy;
        // Each row is a label and a value parted by a tab, to fill the two columns set up below.
        QStringList header{
            QStringLiteral("Patient ID\t") + txtPatientID->Text(),
            QStringLiteral("Health Card Number\t") + txtHealthNum->Text(),
            QStringLiteral("Version Code\t") + txtVerCode->Text(),
            QStringLiteral("First Name\t") + txtFName->Text(),
            QStringLiteral("Last Name\t") + txtLName->Text(),
            QStringLiteral("Date of Birth\t") + txtDOB->Text(),
            QStringLiteral("Province\t") + txtProvCode->Text(),
            QStringLiteral("Sex\t") + txtSex->Text(),
            QStringLiteral("Referred by\t") + txtRefDoc->Text(),
        };
        {
            auto doctor = ReadRows(QStringLiteral("Select * From doctors Where DoctorID=?"), {txtDoctor->Text()});
            // An unknown doctor is no error: the row shows the id as typed. A known one shows the
            // name with the id in brackets, then a second row such as 0000-123456-00 under a blank
            // label.
            if (doctor->EOF_()) {
                header << QStringLiteral("Billing Doctor\t") + txtDoctor->Text();
            } else {
                header << QStringLiteral("Billing Doctor\t") + RecordText(*doctor, "FName") + QStringLiteral(" ") +
                              RecordText(*doctor, "LName") + QStringLiteral(" (") + txtDoctor->Text() + QStringLiteral(")");
                header << QStringLiteral(" \t") + RecordText(*doctor, "GroupNum") + QStringLiteral("-") +
                              RecordText(*doctor, "ProviderNum") + QStringLiteral("-") + RecordText(*doctor, "SpecCode");
            }
        }
        header << QStringLiteral("Claim Type\t") + txtPayProg->Text();
        if (txtPayProg->Text().startsWith(u'T')) {
            header << QStringLiteral("Third Party\t") + txtThirdParty->Text();
            header << QStringLiteral("Private Insurance Number\t") + txtRegNum->Text();
        }
        header << QStringLiteral("Facility Number\t") + txtFacility->Text()
               << QStringLiteral("Admit Date\t") + txtAdmit->Text()
               << QStringLiteral("Referring Lab\t") + txtRefLab->Text()
               << QStringLiteral("Manual Review\t") + txtReview->Text();

        // The Lay settings are shared by the layout routines, so the sheet sets its own before the
        // document begins.
        LayoutSetMargins(0.75);
        LayPadLeft = 0.05;
        LayPadTop = 0.01;
        LayPadRight = 0.05;
        LayPadBottom = 0.01;
        LayPageBorder = false;
        LayHeaderVLines = false;
        LayHeaderHLines = false;
        LayRowVLines = true;
        LayRowHLines = true;
        LayBodyFont.Name = gPrintFontName;
        LayHeaderFont.Name = gPrintFontName;
        LayoutBeginDoc(Printer().hDC());
        LayoutSetDocumentTitle(QStringLiteral("Claim sheet"));
        documentOpen = true;
        LayoutClearColumns();
        LayoutAddColumn(1.5, QString(), 0, 0);
        LayoutAddColumn(3.5, QString(), 0, 0);
        LayoutNewPage();
        for (const QString& row : header)
            LayoutPrintRow(row);

        // The column set is replaced on the same page, so the service table follows directly under
        // the header rows. Its widths add up to 7.0, against 5.0 above.
        LayoutClearColumns();
        LayoutAddColumn(1.5, QStringLiteral("Service Code"), 0, 0);
        LayoutAddColumn(1.5, QStringLiteral("Diagnostic Code"), 0, 0);
        LayoutAddColumn(1.0, QStringLiteral("Number of Services"), 1, 0);
        LayoutAddColumn(1.5, QStringLiteral("Fee Billed"), 1, 0);
        LayoutAddColumn(1.5, QStringLiteral("Service Date"), 0, 0);
        LayoutPrintHeaderRow();
        for (int line = 0; line < iLineCount; ++line) {
            // Contains() comes first because a line number below iLineCount may have no box. The
            // line's other four boxes are not tested, so they must exist wherever the service code
            // box does.
            if (!txtServiceCode.Contains(line) || txtServiceCode[line].Text().isEmpty())
                continue;
            LayoutPrintRow(QStringList{txtServiceCode[line].Text(), txtDiagCode[line].Text(), txtNumServ[line].Text(),
                                       txtFee[line].Text(), txtServiceDate[line].Text()}
                               .join(u'\t'));
        }
        LayoutEndPage();
        LayoutEndDoc();
        documentOpen = false;
    } catch (const std::exception& error) {
        if (documentOpen)
            LayoutAbortDoc();
        // The caught type is std::exception, so without the cast an AppError would go to the
        // general ReportError overload.
        if (const auto* app = dynamic_cast<const AppError*>(&error))
            ReportError(*app, QStringLiteral("Print Claim"));
        else
            ReportError(error, QStringLiteral("Print Claim"));
        // After a failure the form keeps its contents, so the sheet can be printed again.
        return;
    }
    // Reached only after a complete print. The sheet is made from the boxes, not from the stored
    // claim, so they must not be cleared any earlier.
    cmdClear_Click();
}
