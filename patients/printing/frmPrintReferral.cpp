/*
 * Checks three typed keys against the database and prints a one-page referral letter through the
 * shared print module. ReferralFieldProblems and ReadReferralBlock take plain text, so they work
 * without the window. Print runs CheckReferralFields, then PrintLetter under a BusyLetter guard,
 * then the success message; an exception on the way aborts the job and is reported. Page position,
 * font and columns are globals of the print module, so the drawing steps depend on their order.
 */
#include "patients/printing/frmPrintReferral.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reference/frmAppDoctors.h"

#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <optional>

namespace {

constexpr int kPrintReferralWidth = 3840, kPrintReferralHeight = 2205;
// The handlers use the box indexes 0 to 2 as literals, so another box also needs a label, a check
// in ReferralFieldProblems and a place in the Enter chain.
constexpr int kPrintReferralBoxCount = 3;
constexpr short kKeyEnter = 13, kKeyUp = 38, kKeyDown = 40;
const QString ReferralCrLf = QStringLiteral("\r\n");
const QChar ReferralTab = QLatin1Char('\t');

QString ReferralText(const dao::Recordset& rs, const char* column)
{
    return FieldText(rs.Fields(QString::fromLatin1(column)));
}

// A row by one bound key; nullptr when there is none.
std::unique_ptr<dao::Recordset> RowOf(const QString& sql, const QVariant& key)
{
    auto rs = gMainDb->OpenRecordset(sql, QVariantList{key}, dao::dbOpenForwardOnly);
    // The recordset already stands on its first row when it is returned, so callers read the
    // fields without moving first.
    if (rs->EOF_())
        return nullptr;
    return rs;
}

// A patient number that fits the column; nullopt for one that cannot exist.
std::optional<qlonglong> ReferralPatientNumber(const QString& digits)
{
    bool ok = false;
    // toLongLong fails on an empty text and on a value above 9223372036854775807, so twenty nines
    // give nullopt and count as a patient not found instead of reaching the query.
    const qlonglong id = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

bool DoctorExists(const QString& doctorId)
{
    return RowOf(QStringLiteral("Select DoctorID From doctors Where DoctorID=?"), doctorId) != nullptr;
}

bool ReferringDoctorExists(const QString& number)
{
    return RowOf(QStringLiteral("Select ProviderNum From doctorsother Where ProviderNum=?"), number) != nullptr;
}

bool PatientExists(const QString& digits)
{
    const std::optional<qlonglong> id = ReferralPatientNumber(digits);
    return id && RowOf(QStringLiteral("Select PatientID From patients Where PatientID=?"), *id) != nullptr;
}

// Restores the pointer and the buttons however the print ends.
class BusyLetter {
public:
    explicit BusyLetter(std::function<void(bool)> setBusy) : m_setBusy(std::move(setBusy))
    {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore. The
        // destructor supplies it, also while an exception unwinds; a copy would restore twice,
        // hence no copying.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_setBusy(true);
    }
    ~BusyLetter()
    {
        QGuiApplication::restoreOverrideCursor();
        m_setBusy(false);
    }
    BusyLetter(const BusyLetter&) = delete;
    BusyLetter& operator=(const BusyLetter&) = delete;

private:
    std::function<void(bool)> m_setBusy;
};

// A centred line in the given size, bold or plain.
void CentredLine(const QString& text, long size, bool bold)
{
    // The font globals are set first and SetPrintFont is called after them, on the way in and on
    // the way out. Putting the normal size and weight back keeps later text from inheriting the
    // heading's font.
    PrnFontSize = size;
    PrnBold = bold;
    SetPrintFont();
    PrintText(text, 2, 0);
    PrnBold = false;
    PrnFontSize = gPrintFontSize;
    SetPrintFont();
}

void HalfLineDown()
{
    PrnY = PrnRound(PrnY + PrnLineHeight / 2.0);
}

}  // namespace

QString ReferralCityLine(const QString& city, const QString& province)
{
    QString line = city;
    // "Ottawa" and "ON" give "Ottawa, ON", "ON" alone stays "ON", and a city without a province
    // gets no trailing comma.
    if (!province.isEmpty())
        line += (city.isEmpty() ? QString() : QStringLiteral(", ")) + province;
    return line;
}

ReferralBlock ReadReferralBlock(const QString& patientId, const QString& providerNum)
{
    ReferralBlock block;
    // Both lists start with eight empty lines and are only replaced by lists of eight, so
    // PrintLetter can index 0 to 7 whether or not a row was found.
    block.patient = QStringList(8, QString());
    block.doctor = QStringList(8, QString());
    std::unique_ptr<dao::Recordset> patient;
    if (const std::optional<qlonglong> id = ReferralPatientNumber(patientId))
        patient = RowOf(QStringLiteral("Select * From patients Where PatientID=?"), *id);
    if (patient) {
        const dao::Recordset& p = *patient;
        block.patient = {
            ReferralText(p, "FName") + QStringLiteral(" ") + ReferralText(p, "LName"),
            ReferralText(p, "Address"),
            ReferralCityLine(ReferralText(p, "City"), ReferralText(p, "Province")),
            ReferralText(p, "PostalCode"),
            QStringLiteral("Home Phone: ") + ReferralText(p, "HPhone"),
            QStringLiteral("Work Phone: ") + ReferralText(p, "WPhone"),
            QStringLiteral("Date of Birth: ") + FormatShortDate(p.Fields(QStringLiteral("DOB"))),
            QStringLiteral("Health no.: ") + ReferralText(p, "HealthNum") + QStringLiteral(" ") + ReferralText(p, "VersionCode"),
        };
    }
    if (auto d = RowOf(QStringLiteral("Select * From doctorsother Where ProviderNum=?"), providerNum)) {
        const dao::Recordset& r = *d;
        block.doctor = {
            ReferralText(r, "Salutation") + QStringLiteral(" ") + ReferralText(r, "FName") + QStringLiteral(" ") + ReferralText(r, "LName"),
            ReferralText(r, "Address"),
            ReferralText(r, "Address2"),
            ReferralCityLine(ReferralText(r, "City"), ReferralText(r, "Province")),
            ReferralText(r, "PostalCode"),
            QStringLiteral("Phone: ") + ReferralText(r, "Phone"),
            QStringLiteral("Fax: ") + ReferralText(r, "Fax"),
            QString(),
        };
    }
    return block;
}

QString ReferralFieldProblems(const QString& doctorBox, const QString& refDocBox, const QString& patientBox)
{
    QString problems;
    // Messages are gathered instead of stopping at the first. Each box adds at most one, since its
    // checks form an else-if chain with the lookup last.
    const auto add = [&problems](const QString& message) { problems += message + ReferralCrLf; };

    const QString doctor = doctorBox.trimmed();
    if (doctor.isEmpty())
        add(QStringLiteral("A Doctor ID must be entered."));
    else if (!CheckTextFormat(doctor, fmtAlphaNumeric) || !DoctorExists(doctor))
        add(QStringLiteral("'") + doctor + QStringLiteral("' is not a valid Doctor ID."));

    // The first six characters count as the number, because the box may show the longer display
    // text. PrintLetter makes the same cut; the two must stay alike, or the row printed would not
    // be the row checked.
    const QString number = refDocBox.trimmed().left(6);
    if (number.isEmpty())
        add(QStringLiteral("A Referring Doctor number must be entered."));
    else if (!CheckTextFormat(number, fmtDigits, 6))
        add(QStringLiteral("'") + number + QStringLiteral("' is not a valid Referring Doctor number."));
    else if (!ReferringDoctorExists(number))
        add(QStringLiteral("Referring Doctor not found."));

    const QString patient = patientBox.trimmed();
    if (patient.isEmpty())
        add(QStringLiteral("A Patient ID must be entered."));
    else if (!CheckTextFormat(patient, fmtDigits))
        add(QStringLiteral("'") + patient + QStringLiteral("' is not a valid Patient ID."));
    else if (!PatientExists(patient))
        add(QStringLiteral("Patient not found."));
    return problems;
}

// --- the window ---------------------------------------------------------------------------------

frmPrintReferral::frmPrintReferral(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPrintReferral"));
    SetBorderStyle(vbFixedSingle);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    DrawTitleBand(this, QStringLiteral("Print"));
    // A press anywhere on its surface drags it.
    SetDragByBody(true);
    SetClientSize(kPrintReferralWidth, kPrintReferralHeight);

    QLabel* labels[kPrintReferralBoxCount] = {&lblDoctor, &lblRefDoc, &lblPatient};
    const char* labelNames[kPrintReferralBoxCount] = {"lblDoctor", "lblRefDoc", "lblPatient"};
    for (int i = 0; i < kPrintReferralBoxCount; ++i) {
        auto* box = new CoolBox(this, QStringLiteral("txtFields"));
        txtFields.Add(i, box);
        // Rows are 360 twips apart: box 2 starts at 600 + 720 = 1320 and ends at 1605, clear of
        // the buttons at 1710. The label starts 30 lower but is 30 shorter, so both end on the
        // same line.
        box->Move(1320, 600 + 360 * i, 2295, 285);
        QLabel& label = *labels[i];
        label.setObjectName(QString::fromLatin1(labelNames[i]));
        QFont bold = label.font();
        bold.setBold(true);
        label.setFont(bold);
        label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label.setBuddy(box->textBox());
        MoveTwips(label, 120, 630 + 360 * i, 1095, 255);
    }
    txtFields[0].SetMaxLength(3);
    txtFields[0].SetHasPullDown(true);
    txtFields[1].SetHasPullDown(true);
    txtFields[1].SetHasDropDown(true);
    txtFields[1].SetItemsDropdown(16);
    txtFields[1].SetWidthDropdown(3000);

    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    // Enter belongs to txtFields_KeyPress, which moves from box to box, so neither button may take
    // it as an automatic default.
    cmdPrint.setAutoDefault(false);
    cmdClose.setAutoDefault(false);
    MoveTwips(cmdPrint, 1290, 1710, 1125, 345);
    MoveTwips(cmdClose, 2490, 1710, 1125, 345);
    SetCancelButton(&cmdClose);

    txtFields.Connect(&CoolBox::PullDown, this, &frmPrintReferral::txtFields_PullDown);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmPrintReferral::txtFields_KeyDown);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmPrintReferral::txtFields_KeyPress);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmPrintReferral::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPrintReferral::cmdClose_Click);
}

void frmPrintReferral::Form_Load()
{
    ApplyColorScheme(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    txtFields[0].SetText(gLastDoctor);
    LoadDoctorsOther();
}

void frmPrintReferral::LoadDoctorsOther()
{
    try {
        // Emptying the list first lets the method run again without doubling the entries. A
        // failure is reported here and not passed on to the caller.
        txtFields[1].Clear();
        auto rs = OpenMainRecordset(
            QStringLiteral("Select ProviderNum, Salutation, FName, LName From doctorsother Order By LName,FName"),
            dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            txtFields[1].AddItem(RefDocDisplayText(ReferralText(*rs, "ProviderNum"), ReferralText(*rs, "Salutation"),
                                                   ReferralText(*rs, "FName"), ReferralText(*rs, "LName")));
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPrintReferral::Form_Activate()
{
    KeepFormOnScreen(this);
    try {
        // Only a bare number is expanded. Text that already holds a name fails the digit check, so
        // coming back to the window leaves it alone.
        const QString text = txtFields[1].Text();
        if (CheckTextFormat(text, fmtDigits, 6))
            txtFields[1].SetText(RefDocText(text));
    } catch (...) {
        // An unreadable doctor leaves the number as typed; Print checks it.
    }
    // A pending request is honoured once and then cleared, so a later activation gives the focus
    // to Print again. As 0 means none, box 0 cannot be requested this way.
    if (iFocusField > 0) {
        FocusBox(iFocusField);
        iFocusField = 0;
    } else if (cmdPrint.isVisible()) {
        cmdPrint.setFocus();
    }
}

void frmPrintReferral::FocusBox(int index)
{
    // Callers may pass a neighbour's index unchecked: Up in box 0 gives -1 and Down in box 2 gives
    // 3, and both leave the focus where it is.
    if (index < 0 || index >= kPrintReferralBoxCount)
        return;
    CoolBox& box = txtFields[index];
    if (box.isVisible() && box.Enabled())
        box.SetFocus();
}

void frmPrintReferral::txtFields_PullDown(int Index)
{
    if (Index != 0)
        return;
    CoolBox& box = txtFields[0];
    frmAppDoctors& picker = FormInstance<frmAppDoctors>();
    // The box reports pixels and the picker is placed in twips, hence the factor 15. For box 0, at
    // 600 twips and 285 high, this is (40 + 19) * 15 = 885 below Top(), just under the box.
    picker.Move(box.x() * 15 + Left() + 15, (box.y() + box.height()) * 15 + Top());
    picker.bSingleSelect = true;
    // sDoctors carries the choice both ways: filled before the modal Show, read back after it, and
    // read before UnloadForm gives the picker up.
    picker.sDoctors = box.Text();
    picker.Show(vbModal);
    box.SetText(picker.sDoctors);
    UnloadForm<frmAppDoctors>();
}

void frmPrintReferral::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    if (KeyCode == kKeyUp)
        FocusBox(Index - 1);
    else if (KeyCode == kKeyDown)
        FocusBox(Index + 1);
}

void frmPrintReferral::txtFields_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == kKeyEnter) {
        KeyAscii = 0;
        if (Index == 2) {
            cmdPrint.setFocus();
        } else if (Index == 1) {
            QString text = txtFields[1].Text();
            // EnterRefDoc works on a copy of the text, and the box is written only when it
            // succeeds. Otherwise the next activation returns to box 1.
            if (EnterRefDoc(text)) {
                txtFields[1].SetText(text);
                FocusBox(2);
                // The activation after the chooser keeps the focus there.
                iFocusField = 2;
            } else {
                iFocusField = 1;
            }
        } else {
            FocusBox(1);
        }
        return;
    }
    // Only a to z are changed: 'b' is 98, and 98 - 97 + 65 = 66 is 'B'. Digits and accented
    // letters pass as typed.
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void frmPrintReferral::cmdClose_Click()
{
    Hide();
}

bool frmPrintReferral::CheckReferralFields()
{
    const QString problems = ReferralFieldProblems(txtFields[0].Text(), txtFields[1].Text(), txtFields[2].Text());
    if (problems.isEmpty())
        return true;
    MsgBox(problems, vbExclamation, QStringLiteral("Error"));
    return false;
}

void frmPrintReferral::SetBusy(bool busy)
{
    cmdPrint.setEnabled(!busy);
    cmdClose.setEnabled(!busy);
}

void frmPrintReferral::cmdPrint_Click()
{
    try {
        if (!CheckReferralFields())
            return;
        {
            // The inner block ends the guard before the success message, so that appears with the
            // normal pointer, and cmdClose is enabled again when it is given the focus. When
            // printing throws, the guard is gone before the handlers below run.
            BusyLetter busy([this](bool on) { SetBusy(on); });
            PrintLetter();
        }
        MsgBox(QStringLiteral("Printed successfully."), vbInformation, QStringLiteral("Done"));
        cmdClose.setFocus();
    } catch (const AppError& e) {
        // Half a letter is thrown away.
        AbortPrint();
        ReportError(e);
    } catch (const std::exception& e) {
        // A database failure during the check can land in these handlers too, before BeginPrint
        // was called, so AbortPrint has to cope with no job being open.
        AbortPrint();
        ReportError(e);
    }
}

void frmPrintReferral::PrintLetter()
{
    const QString doctorId = txtFields[0].Text().trimmed();
    const QString refDoc = txtFields[1].Text().trimmed().left(6);
    const QString patientId = txtFields[2].Text().trimmed();
    // Patient and doctor are read completely before BeginPrint, so a failure in these queries does
    // not leave a started job behind.
    const ReferralBlock block = ReadReferralBlock(patientId, refDoc);
    auto provider = RowOf(QStringLiteral("Select * From doctors Where DoctorID=?"), doctorId);

    // These globals outlive the call, so header, title and page numbers are set explicitly and not
    // inherited from an earlier print.
    PrnDC = PrinterSetupDC;
    PrnHeaderOnEachPage = false;
    PrnTitle.clear();
    PrnPageNumbers = false;
    BeginPrint(QString());
    SetPrintDocumentTitle(QStringLiteral("Referral Form"));
    ApplyPrintSettings();
    NewPage();
    if (provider) {
        const dao::Recordset& d = *provider;
        // Filled before PrintMessageText runs at the end; keep that order, as the message may draw
        // on them.
        gMsgProviderName = ReferralText(d, "FName") + QStringLiteral(" ") + ReferralText(d, "LName");
        gMsgProviderTitle = ReferralText(d, "Title");
        gMsgProviderNumber = ReferralText(d, "ProviderNum");
        CentredLine(gMsgProviderName, gPrintHeaderFontSize, false);
        if (!gMsgProviderTitle.isEmpty())
            CentredLine(gMsgProviderTitle, gPrintFontSize, true);
        CentredLine(ReferralText(d, "Address"), gPrintFontSize, false);
        CentredLine(ReferralText(d, "City") + QStringLiteral(", ") + ReferralText(d, "Province"), gPrintFontSize, false);
        CentredLine(ReferralText(d, "PostalCode"), gPrintFontSize, false);
        // Unlike the fixed lines of the block, a caption here is printed only with a value, so a
        // provider without a fax number gets no empty "Fax:" line.
        for (const auto& [caption, column] : {std::pair{"Phone: ", "Phone"}, std::pair{"Fax: ", "Fax"},
                                              std::pair{"E-mail: ", "Email"}}) {
            const QString value = ReferralText(d, column);
            if (!value.isEmpty())
                CentredLine(QString::fromLatin1(caption) + value, gPrintFontSize, false);
        }
    }
    // d refers to this recordset, so it can be released only after the last letterhead line has
    // been read.
    provider.reset();

    PrnY += PrnLineHeight;
    // top, middle and bottom each keep PrnY as it stands just before a rule is drawn, so the
    // vertical lines further down meet those rules.
    const long top = PrnY;
    PrintRule(PrnRuleHeight);
    HalfLineDown();
    CentredLine(QStringLiteral("Referral Form"), gPrintHeaderFontSize, false);
    CentredLine(QStringLiteral("Print Date: ") + FormatShortDate(QVariant(Today())), gPrintFontSize, false);
    HalfLineDown();
    const long middle = PrnY;
    PrintRule(PrnRuleHeight);
    PrnY += PrnLineHeight;

    ClearColumns();
    // The columns fit the vertical lines drawn later: 25 + 475 = 500 is the divider and 525 + 475
    // = 1000 the right edge. The particulars below are set in by another 50, at 75 and 575.
    AddColumn(QString(), 475, 0, 25);
    AddColumn(QString(), 475, 0, 525);
    PrnBold = true;
    SetPrintFont();
    PrintRow(QStringLiteral("Re: Patient") + ReferralTab + QStringLiteral("Referred To:"));
    PrnBold = false;
    SetPrintFont();
    ClearColumns();
    AddColumn(QString(), 400, 0, 75);
    AddColumn(QString(), 400, 0, 575);
    for (int i = 0; i < 8; ++i)
        PrintRow(block.patient[i] + ReferralTab + block.doctor[i]);

    PrnY += PrnLineHeight;
    const long bottom = PrnY;
    PrintRule(PrnRuleHeight);
    PrintVerticalLine(0, top, bottom);
    // The divider starts at middle and not at top, so the title and print date above it keep the
    // full width.
    PrintVerticalLine(500, middle, bottom);
    PrintVerticalLine(1000, top, bottom);

    PrnY += PrnLineHeight;
    PrintMessageText(gReferralFormMessage);
    EndPrint();
}
