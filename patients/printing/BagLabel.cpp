/*
 * Prints a patient's bag label: two copies of a label side by side at the top, then the patient
 * and referrer details with lists of specimens. PrintBagLabel drives it in three steps:
 * FillContent gathers everything from the database, the provider chooser and, in window mode, the
 * open patient form; BagLabelRows turns that into sized text rows without touching the printer;
 * PrintRows sends them out. SelectBagServices decides which specimens appear and which one heads
 * the label. The print settings are shared globals, so printer selection, column setup and font
 * setup must keep their order.
 */
#include "patients/printing/BagLabel.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "printing/PrintHelpers.h"
#include "printing/frmPrintBag.h"
#include "printing/modPrint.h"
#include "printing/modPrintLabel.h"
#include "core/modSettings.h"

bool gBagFromClaim = false;
QVariant gBagPatientID;

namespace {

const QString Blank = QStringLiteral(" ");
const QString ErrorDetails = QStringLiteral("An Error Occured while trying to print.");
// The right list holds at most this many specimens: 7 beside the details, 8 below.
constexpr long MaxListed = 15;

QString Spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QString BagColumn(const dao::Recordset& rs, const char* name)
{
    return TextOf(rs.Fields(QString::fromLatin1(name)));
}

// A row that prints the same text on both upper labels.
QString Both(const QString& text)
{
    // Two tabs, because the page has three columns and the middle one, "Space", stays empty.
    return text + QStringLiteral("\t\t") + text;
}

QString ServiceDateLine(const QString& caption, const BagService& s)
{
    return caption + s.dateText + Spaces(10) + QStringLiteral(" CorvantileHL7");
}

QString PlacerPart(const BagService& s)
{
    // Both cases are 11 characters wide, 10 plus a blank or 11 blanks, so in the fixed-pitch font
    // the next part starts at the same place with or without an identifier.
    return s.placerId.isEmpty() ? Spaces(11) : FixWidth(s.placerId, 10) + Blank;
}

QString DescriptionPart(const BagService& s)
{
    const bool cCode = !s.serviceCode.isEmpty() && s.serviceCode.back().toUpper() == u'C';
    return (cCode || s.description.isEmpty()) ? Spaces(31) : FixWidth(s.description, 25) + Blank;
}

QString DatePart(const BagService& s)
{
    return s.dateText.isEmpty() ? Spaces(11) : FixWidth(s.dateText, 10);
}

qint64 BagPatientNumber(const QString& text)
{
    // Empty or non-numeric text raises an error, which PrintBagLabel catches and reports. " 57 "
    // is accepted as 57.
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok)
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("PrintBag"));
    return id;
}

// The provider of the upper labels, or nullopt when the user cancelled the choice.
std::optional<QString> LabelDoctor(const BagLabelRequest& request)
{
    // Three cases: "-1" stands for the provider in the settings, other text is the provider
    // itself, and an empty value asks the user.
    if (!request.doctor.isEmpty())
        return request.doctor == QLatin1String("-1") ? BagDoctorSetting() : request.doctor;
    frmPrintBag& chooser = FormInstance<frmPrintBag>();
    chooser.cboDoc.Clear();
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors"), QVariantList{},
                                         dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            chooser.cboDoc.AddItem(TextOf(rs->Fields(0)));
    }
    chooser.BagFlag = 0;
    chooser.Show(vbModal);
    // Both results are copied out before UnloadForm, since the form that holds them goes away
    // there. A BagFlag of 1 means cancelled, so it is reset to 0 before the form is shown.
    const bool cancelled = chooser.BagFlag == 1;
    const QString chosen = chooser.BagDoc;
    UnloadForm<frmPrintBag>();
    if (cancelled)
        return std::nullopt;
    return chosen;
}

void PrintRows(const std::vector<BagRow>& rows)
{
    for (const BagRow& row : rows) {
        // The font is set again only when the size changes. PrintBagLabel has already applied size
        // 12, the size of the first row, so that row needs no change.
        if (row.size != PrnFontSize) {
            PrnFontSize = row.size;
            SetPrintFont();
        }
        PrintRow(row.text);
    }
}

// The engine state the label changes, given back whatever happens.
class EngineFontKept {
public:
    EngineFontKept() : m_name(PrnFontName) {}
    ~EngineFontKept() { PrnFontName = m_name; }
    EngineFontKept(const EngineFontKept&) = delete;
    EngineFontKept& operator=(const EngineFontKept&) = delete;

private:
    QString m_name;
};

void CloseProgress()
{
    if (IsLoaded<frmWorking>())
        UnloadForm<frmWorking>();
}

// Returns false when the page is not to be printed (cancel, no patient row).
bool FillContent(const BagLabelRequest& request, BagLabelContent& c, QDate& upTo)
{
    // Checked first, so a bad patient number fails before the user is asked for a provider.
    const qint64 patientId = BagPatientNumber(request.patient);
    // An invalid date or one before 1935 counts as not given, and today becomes the limit:
    // 1934-12-31 gives today, 1935-01-01 is used as it is.
    upTo = request.date.isValid() && request.date >= QDate(1935, 1, 1) ? request.date : Today();
    const bool window = request.source == BagLabelRequest::PatientWindow;

    const std::optional<QString> doctor = LabelDoctor(request);
    if (!doctor)
        return false;
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select Title, Address, City, Province, PostalCode From doctors Where DoctorID=?"),
            {*doctor}, dao::dbOpenForwardOnly);
        if (rs->EOF_())
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("No current record."), QStringLiteral("PrintBag"));
        c.doctorTitle = BagColumn(*rs, "Title");
        c.doctorAddress = BagAddressLine(BagColumn(*rs, "Address"), BagColumn(*rs, "City"), BagColumn(*rs, "Province"),
                                         BagColumn(*rs, "PostalCode"));
    }

    // The placer identifier is the stored records' matter: the window mode has none.
    std::optional<QString> placer;
    // Without a value here SelectBagServices takes every placer's specimens; "-1" requests the
    // same for a stored record.
    if (!window && request.placer != QLatin1String("-1"))
        placer = request.placer;
    BagSelections s = SelectBagServices(patientId, upTo, placer);
    c.labelService = std::move(s.labelService);
    c.specimenCount = s.specimenCount;
    c.rightList = std::move(s.rightList);
    c.leftList = std::move(s.leftList);

    QString notes, refDoc, patientText;
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select PatientID, LName, FName, DOB, Sex, HealthNum, Address, City, Province, "
                           "PostalCode, HPhone, RefDoc, Notes From patients Where PatientID=?"),
            QVariantList{QVariant(patientId)}, dao::dbOpenForwardOnly);
        if (rs->EOF_()) {
            // A missing stored patient quietly ends the job, while in window mode it is raised as
            // an error.
            if (!window)
                return false;
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("No current record."), QStringLiteral("PrintBag"));
        }
        c.healthNum = BagColumn(*rs, "HealthNum");
        c.dob = FieldText(rs->Fields(QStringLiteral("DOB")));
        c.sex = BagColumn(*rs, "Sex");
        c.addressLine = BagAddressLine(BagColumn(*rs, "Address"), BagColumn(*rs, "City"), BagColumn(*rs, "Province"),
                                       BagColumn(*rs, "PostalCode"));
        c.phone = BagColumn(*rs, "HPhone");
        if (window) {
            // Name, birth line, notes and referring doctor come from the window's boxes, so edits
            // not yet saved are printed. Health number, address, phone and the date and sex of the
            // card line were read from the stored row above and can differ from the boxes.
            const frmPatients& f = FormInstance<frmPatients>();
            c.nameLine = BagNameLine(f.txtFields[frmPatients::boxLName].Text(), f.txtFields[frmPatients::boxFName].Text());
            c.birthLine = BagBirthLine(f.txtFields[frmPatients::boxDOB].Text(), f.txtFields[frmPatients::boxSex].Text());
            notes = f.txtNotes ? f.txtNotes->toPlainText() : QString();
            refDoc = f.txtFields[frmPatients::boxRefDoc].Text();
            patientText = request.patient;
        } else {
            c.nameLine = BagNameLine(BagColumn(*rs, "LName"), BagColumn(*rs, "FName"));
            c.birthLine = BagBirthLine(c.dob, c.sex);
            notes = BagColumn(*rs, "Notes");
            refDoc = BagColumn(*rs, "RefDoc");
            patientText = BagColumn(*rs, "PatientID");
        }
    }
    c.identifierLine = BagIdentifierLine(notes, patientText);

    // The first six characters are the provider number: "123456 - Smith, John" looks up "123456".
    // With shorter text or no matching row, hasReferrer is not set here and the referrer rows
    // print blank.
    if (refDoc.size() >= 6) {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select LName, FName, Address, City, Province, PostalCode, Phone, Fax From doctorsother "
                           "Where ProviderNum=?"),
            {refDoc.left(6)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            c.hasReferrer = true;
            c.referrerLastName = BagColumn(*rs, "LName");
            c.referrerFirstName = BagColumn(*rs, "FName");
            c.referrerAddressLine = BagAddressLine(BagColumn(*rs, "Address"), BagColumn(*rs, "City"),
                                                   BagColumn(*rs, "Province"), BagColumn(*rs, "PostalCode"));
            c.referrerPhone = BagColumn(*rs, "Phone");
            c.referrerFax = BagColumn(*rs, "Fax");
        }
    }
    return true;
}

}  // namespace

// ---- the pieces -------------------------------------------------------------------------------

bool IsSpecimen(const QString& serviceCode)
{
    // The last character decides, in either case: a code ending in "b" is a specimen, one merely
    // starting with "B" is not.
    return !serviceCode.isEmpty() && serviceCode.back().toUpper() == u'B';
}

QString BagServiceCell(const BagService& s)
{
    return PlacerPart(s) + DescriptionPart(s) + DatePart(s);
}

QString BagQuantityCell(const BagService& s)
{
    const QString quantity = s.numServ.isEmpty() ? Spaces(6) : FixWidth(s.numServ, 5) + Blank;
    return Blank + PlacerPart(s) + DescriptionPart(s) + quantity + DatePart(s);
}

QString BagNameLine(const QString& lastName, const QString& firstName)
{
    if (lastName.isEmpty())
        return Blank + firstName;
    return lastName + QStringLiteral(", ") + firstName;
}

QString BagBirthLine(const QString& birthDate, const QString& sex)
{
    // The line starts with a blank, so it is never empty. A birth date that ParseDate cannot read
    // is still printed as given, only without the age.
    QString line = Blank;
    if (!birthDate.isEmpty())
        line += QStringLiteral("D.O.B : ") + birthDate + Blank;
    if (!sex.isEmpty())
        line += QStringLiteral(" Gender : ") + sex + Blank;
    if (const std::optional<QDate> birth = ParseDate(birthDate))
        line += Blank + AgeText(DateText(*birth)) + Blank;
    return line;
}

QString BagAddressLine(const QString& address, const QString& city, const QString& province,
                       const QString& postalCode)
{
    // Each part but the postal code brings its own trailing comma, so empty parts leave no double
    // commas.
    QString line;
    if (!address.isEmpty())
        line += address + QStringLiteral(", ");
    if (!city.isEmpty())
        line += city + QStringLiteral(", ");
    if (!province.isEmpty())
        line += province + QStringLiteral(", ");
    if (!postalCode.isEmpty())
        line += postalCode;
    return line;
}

QString BagIdentifierLine(const QString& notes, const QString& patientId)
{
    const QString open = QStringLiteral("[->");
    const QString close = QStringLiteral("<-]");
    // Text between the first markers is printed as a further identifier. With notes "x[->A12<-]"
    // and patient 57, from is 1, start is 4 and to is 7, so three characters are taken: " Pat ID :
    // A12 (57)". If either marker is absent, the patient number stands alone.
    const qsizetype from = notes.indexOf(open);
    const qsizetype to = notes.indexOf(close);
    if (from >= 0 && to >= 0 && !patientId.isEmpty()) {
        const qsizetype start = from + open.size();
        // Markers out of order are a note the label cannot read.
        if (to < start)
            RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"),
                       QStringLiteral("PrintBag"));
        return QStringLiteral(" Pat ID : ") + notes.mid(start, to - start) + QStringLiteral(" (") + patientId +
               QStringLiteral(")");
    }
    if (!patientId.isEmpty())
        return QStringLiteral(" Pat ID : ") + patientId;
    return Blank;
}

std::vector<BagRow> BagLabelRows(const BagLabelContent& c)
{
    std::vector<BagRow> rows;
    auto add = [&rows](long size, const QString& text) { rows.push_back({size, text}); };
    const std::optional<BagService>& label = c.labelService;

    add(12, c.doctorTitle.isEmpty() ? Both(Blank) : Both(c.doctorTitle));
    add(8, Both(c.doctorAddress));
    // Identifier and count share this line: placer "P7" with 4 specimens prints "P7, 4". Without a
    // label service a blank row keeps the place, whereas the service date and procedure rows are
    // left out and the rows below move up.
    add(16, Both(label && !label->placerId.isEmpty()
                     ? label->placerId + QStringLiteral(", ") + QString::number(c.specimenCount)
                     : Blank));
    if (label)
        add(10, Both(ServiceDateLine(QStringLiteral("Service Date : "), *label)));
    add(10, Both(Blank));
    add(14, Both(c.nameLine));
    add(10, Both(c.birthLine));
    add(10, Both(c.identifierLine));
    if (label && !label->description.isEmpty())
        add(10, Both(QStringLiteral(" Procedure : ") + FixWidth(label->description, 40)));
    add(10, Blank);
    add(10, Blank);
    add(10, Spaces(10) + c.identifierLine);
    add(16, Both(label ? label->placerId + Blank : Blank));
    if (label)
        add(10, ServiceDateLine(QStringLiteral("Service Date : "), *label) + QStringLiteral("\t\t") +
                    ServiceDateLine(QStringLiteral("Serviced Date : "), *label));
    add(10, Both(Blank));
    add(14, c.nameLine);

    QString card = Blank;
    if (!c.healthNum.isEmpty())
        card += QStringLiteral("Health #: ") + c.healthNum;
    if (!c.dob.isEmpty())
        card += QStringLiteral("  D.O.B. : ") + c.dob;
    if (!c.sex.isEmpty())
        card += QStringLiteral("  Gender : ") + c.sex;
    QString physician = Blank, referrerAddress = Blank, referrerPhone = Blank;
    if (c.hasReferrer) {
        physician += QStringLiteral("Physician : ");
        if (!c.referrerLastName.isEmpty())
            physician += c.referrerLastName;
        if (!c.referrerFirstName.isEmpty())
            physician += QStringLiteral(", ") + c.referrerFirstName;
        referrerAddress += c.referrerAddressLine;
        if (!c.referrerPhone.isEmpty())
            referrerPhone += QStringLiteral("Tel.# : ") + c.referrerPhone;
        if (!c.referrerFax.isEmpty())
            referrerPhone += QStringLiteral(" Fax # : ") + c.referrerFax;
    }
    // Seven rows, each of which can carry one specimen of the right list. Absent values still
    // yield a row, so the number of rows stays fixed.
    const QStringList details = {
        card,
        Blank + c.addressLine,
        c.phone.isEmpty() ? Blank : Blank + QStringLiteral("Tel.# : ") + c.phone,
        Blank,
        physician,
        referrerAddress,
        referrerPhone,
    };

    size_t right = 0, left = 0;
    long printed = 0;
    // Column "One" beside the right list's next specimen, while it lasts.
    auto withService = [&](const QString& one) {
        // The index advances with each call, so the calls must follow the order of the printed
        // rows. Only specimens of the right list count towards MaxListed.
        if (right < c.rightList.size()) {
            ++printed;
            return one + QStringLiteral("\t\t") + BagServiceCell(c.rightList[right++]);
        }
        return one;
    };
    for (const QString& one : details)
        add(10, withService(one));

    // The blank row takes the eighth specimen, then both lists run side by side. With 20 in each,
    // the loop adds 7 rows: left 1 to 7 beside right 9 to 15, where the limit stops it. With 10 in
    // each it adds 10 rows, the last 8 without a right cell, because printed stays at 10.
    if (label) {
        add(10, withService(Blank));
        while ((left < c.leftList.size() || right < c.rightList.size()) && printed < MaxListed) {
            const QString one = left < c.leftList.size() ? BagQuantityCell(c.leftList[left++]) : Blank;
            add(10, withService(one));
        }
    } else {
        // Reached when the requested placer has no specimens but the patient has others: they fill
        // the right column alone.
        while (right < c.rightList.size() && printed < MaxListed)
            add(10, withService(Blank));
    }
    return rows;
}

// ---- the selections ---------------------------------------------------------------------------

std::vector<BagService> ReadBagSpecimens(qint64 patientId, const QDate& upTo, const std::optional<QString>& placer)
{
    QString sql = QStringLiteral(
        "Select i.ServiceCode, i.ServiceDate, i.PlacerID, i.Description2, i.NumServ From items As i "
        "Inner Join claims As c On i.ClaimID = c.ClaimID Where c.PatientID=? And i.ServiceDate<=?");
    QVariantList values{QVariant(patientId), QVariant(upTo)};
    // The values are bound by position, so the placer condition and its value must both come
    // third.
    if (placer) {
        sql += QStringLiteral(" And i.PlacerID=?");
        values << *placer;
    }
    // Newest first, with claim and item numbers settling equal dates. SelectBagServices relies on
    // this when it takes the first entry as the latest.
    sql += QStringLiteral(" Order By i.ServiceDate Desc, i.ClaimID Desc, i.ItemID Desc");
    std::vector<BagService> specimens;
    auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString code = TextOf(rs->Fields(0));
        if (!IsSpecimen(code))
            continue;
        BagService s;
        s.serviceCode = code;
        const QVariant date = rs->Fields(1);
        s.date = ToDate(date).value_or(QDate());
        s.dateText = FieldText(date);
        s.placerId = TextOf(rs->Fields(2));
        s.description = TextOf(rs->Fields(3));
        s.numServ = TextOf(rs->Fields(4));
        specimens.push_back(std::move(s));
    }
    return specimens;
}

BagSelections SelectBagServices(qint64 patientId, const QDate& upTo, const std::optional<QString>& placer)
{
    BagSelections s;
    std::vector<BagService> main = ReadBagSpecimens(patientId, upTo, placer);
    // Every placer's specimens: the count, and with a placer the lists, take them all.
    std::vector<BagService> all = placer ? ReadBagSpecimens(patientId, upTo, std::nullopt) : main;
    if (!main.empty()) {
        // The newest matching specimen heads the label. It is a copy, so moving the vector later
        // does not disturb it.
        s.labelService = main.front();
        for (const BagService& service : all)
            if (service.date <= s.labelService->date)
                s.leftList.push_back(service);
        // Taken before leftList is replaced below. If the placer's latest specimen is of May 3 and
        // the patient has others of May 1 and May 5, the count is 2, although both lists then hold
        // all 3.
        s.specimenCount = long(s.leftList.size());
    }
    if (placer) {
        s.rightList = all;
        s.leftList = std::move(all);
    } else {
        // Here every entry is no later than the first, so both lists hold the same specimens.
        s.rightList = std::move(main);
    }
    return s;
}

// ---- the print --------------------------------------------------------------------------------

bool PrintBagLabel(const BagLabelRequest& request)
{
    // Noted before SetPrinter can change the printer, as RestorePreviousLabelPrinter needs the old
    // name.
    LabelPreviousPrinter = Printer().DeviceName();
    // Declared outside the try, so the font name comes back on every way out: nothing to print,
    // success or failure.
    EngineFontKept fontKept;
    try {
        BagLabelContent content;
        QDate upTo;
        // All questions and queries are finished before the printer is touched, so a cancelled
        // choice leaves nothing to undo.
        if (!FillContent(request, content, upTo))
            return false;
        const std::vector<BagRow> rows = BagLabelRows(content);

        const QString bagPrinter = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagPrinter"));
        // The name must match exactly, including case. If no installed printer matches, the
        // current one is used.
        for (const InstalledPrinter& p : Printers()) {
            if (p.DeviceName() == bagPrinter) {
                SetPrinter(p);
                break;
            }
        }
        // Read after the selection, because the device context belongs to the chosen printer.
        PrnDC = Printer().hDC();
        PrnPageNumbers = false;
        PrnHeaderOnEachPage = false;
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Bag label"));
        ApplyPrintSettings();
        NewPage();
        ClearColumns();
        // Arguments are the name, the width and, last, the left edge: 595 + 30 puts "Two" at 625.
        // The double tabs in the rows depend on these three columns and their order.
        AddColumn(QStringLiteral("One"), 595, 0, 0);
        AddColumn(QStringLiteral("Space"), 30, 0, 595);
        AddColumn(QStringLiteral("Two"), 530, 0, 625);
        // Set after ApplyPrintSettings, so that the label's own values hold, and followed by
        // SetPrintFont, which applies them. A fixed-pitch font is needed because the cells are
        // aligned with blanks.
        PrnFontName = QStringLiteral("Courier New");
        PrnFontSize = 12;
        PrnMarginX = 20;
        PrnMarginY = 20;
        PrnBold = true;
        SetPrintFont();
        PrintRows(rows);
        EndPrintNoFooter();
        RestorePreviousLabelPrinter();
        CloseProgress();
        return true;
    } catch (const std::exception& e) {
        // The job is dropped while its printer is still selected, then the progress form and the
        // printer are put back, and only then is the error shown. A failure can also arrive here
        // before BeginPrint.
        AbortPrint();
        CloseProgress();
        RestorePreviousLabelPrinter();
        ReportError(e, ErrorDetails);
        return false;
    }
}
