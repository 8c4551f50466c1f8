// The patient window's print button, its two pop-up menus and what their
// items print: the record prints over the boxes as shown, the lists of the
// Find tab's last search, and the labels.
#include "core/Validation.h"
#include "core/controls/Twips.h"
#include "core/ErrorReporting.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "patients/DocumentPrintRow.h"
#include "patients/frmPatients.h"
#include "patients/printing/PatientPrints.h"
#include "patients/printing/frmPrintReferral.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/printer/Printer.h"
#include "printing/AddressLabels.h"
#include "printing/modPrintLabel.h"
#include "printing/modPrintLabelText.h"

namespace {

// Options of gChartLabelOptions the print menu reads.
constexpr int kNoPatientIdOption = 4;
constexpr int kAllCapsOption = 7;

// The find print menu's items, in their order.
const QStringList FindMenuItems{QStringLiteral("Patient List - &Brief"), QStringLiteral("Patient List - &Detailed"),
                                QStringLiteral("Mailing &Labels (Avery #08160)")};

}  // namespace

// Box i is copied to field i by number, so the order of ShownPatient::Field must match that of
// txtFields; a field inserted in only one of them would shift the ones after it.
ShownPatient frmPatients::ShownForPrint() const
{
    ShownPatient p;
    for (int i = 0; i < ShownPatient::kFieldCount; ++i)
        p.fields[size_t(i)] = txtFields[i].Text();
    // The engine breaks lines at CR LF.
    QString notes = txtNotes->toPlainText();
    // Existing CR LF pairs are reduced to LF first; otherwise the second replacement would turn
    // "\r\n" into "\r\r\n".
    notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    notes.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    p.notes = notes;
    return p;
}

// The leading :: is needed: inside the class the plain name finds this member, which takes no
// arguments. The same holds for the profile and the history below.
void frmPatients::PrintGeneralInformation()
{
    ::PrintGeneralInformation(ShownForPrint());
}

void frmPatients::PrintPatientProfile()
{
    std::vector<ProfileRow> rows;
    const FlexGrid& grid = *gridProfile;
    // A negative row count converted to size_t would become enormous and make reserve throw.
    rows.reserve(size_t(std::max(grid.Rows(), 0)));
    // Starts at row 0, as this grid's first row is already data; the history below skips its
    // header row.
    for (int r = 0; r < grid.Rows(); ++r)
        rows.push_back({grid.TextMatrix(r, 0), grid.TextMatrix(r, 1)});
    ::PrintPatientProfile(ShownForPrint(), rows);
}

void frmPatients::PrintServiceHistory()
{
    const FlexGrid& grid = *gridHistory;
    std::vector<QStringList> lines;
    // A hidden grid is not read, and the same flag then makes the free function return without
    // printing.
    if (!grid.isHidden()) {
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            lines.push_back(cells);
        }
    }
    ::PrintServiceHistory(ShownForPrint(), !grid.isHidden(), lines);
}

// --- the button and the menus ---------------------------------------------------------------------

void frmPatients::cmdPrint_Click()
{
    if (tabPatient.Tab() == pageReminders)
        PrintReminders();
    else
        cmdPrintPulldown_Click();
}

void frmPatients::cmdPrintPulldown_Click()
{
    const int page = tabPatient.Tab();
    FocusBox(boxPatientID);
    // The menu's right edge just inside the pull-down button's, its top at the buttons' top.
    const QPoint at = mapToGlobal(QPoint(cmdPrint.x() + cmdPrint.width() + cmdPrintPulldown.width() - TwipsToPixels(30),
                                         cmdPrint.y()));
    if (page == pageFind) {
        // The answer is the item's position in FindMenuItems: 0 and 1 are the two lists, 2 the
        // labels. Reordering the items means changing the test below and mnuPrintF_Click.
        const std::optional<int> chosen = Dialogs().popupMenu(FindMenuItems, {}, at.x(), at.y(), true);
        if (!chosen)
            return;
        if (*chosen < 2)
            mnuPrintF_Click(*chosen);
        else
            mnuPrintLabels_Click();
        return;
    }
    QStringList items;
    QList<bool> enabled;
    // Separators stay in as empty entries, so the chosen position equals the action's index, the
    // number mnuPrint_Click switches on. Leaving them out would move each later item to the wrong
    // case.
    for (QAction* item : mnuPrint->actions()) {
        items << (item->isSeparator() ? QString() : item->text());
        enabled << (item->isSeparator() || item->isEnabled());
    }
    if (const std::optional<int> chosen = Dialogs().popupMenu(items, enabled, at.x(), at.y(), true))
        mnuPrint_Click(*chosen);
}

// The result is ignored because PrintPatientList has already reported a failure.
void frmPatients::mnuPrintF_Click(int Index)
{
    PrintPatientList(sFindWhere, Index == 0 ? PatientListKind::Brief : PatientListKind::Detailed);
}

void frmPatients::mnuPrintLabels_Click()
{
    PrintPatientMailingLabels(sFindWhere);
}

void frmPatients::mnuPrint_Click(int Index)
{
    const QList<QAction*> items = mnuPrint->actions();
    // The range is checked first, as the later tests index the list. Disabled items and separators
    // are refused here too, whatever the caller let through.
    if (Index < 0 || Index >= items.size() || !items[Index]->isEnabled() || items[Index]->isSeparator())
        return;
    const auto box = [this](int i) { return txtFields[i].Text(); };
    // A failure on the backup label printer makes the next label ask for that printer again.
    const auto forgetFailedBackupPrinter = [] {
        if (TakeBackupLabelFailure())
            SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QString());
    };
    // Clears a failure left over from an earlier label; otherwise an unrelated error below would
    // erase the backup printer's setting.
    TakeBackupLabelFailure();
    try {
        switch (Index) {
        case 0:
            if (tabPatient.Tab() != pageGeneral)
                tabPatient.SetTab(pageGeneral);
            // Printed after the tab switch, since the texts are read from the boxes at the moment
            // of the call.
            PrintGeneralInformation();
            break;
        case 1:
            // The tab's own handling refills the profile when it switches.
            if (tabPatient.Tab() != pageProfile)
                tabPatient.SetTab(pageProfile);
            PrintPatientProfile();
            break;
        case 2:
            if (tabPatient.Tab() != pageHistory)
                tabPatient.SetTab(pageHistory);
            PrintServiceHistory();
            break;
        case 3: {
            // The doctor and patient boxes are filled before Show, because a modal Show returns
            // only once the form is closed.
            frmPrintReferral& referral = FormInstance<frmPrintReferral>();
            referral.txtFields[1].SetText(box(boxRefDoc).left(6));
            referral.txtFields[2].SetText(box(boxPatientID));
            referral.Show(vbModal);
            break;
        }
        case 4:
            if (tabPatient.Tab() != pageGeneral)
                tabPatient.SetTab(pageGeneral);
            // Outside record mode, "-1" makes PrintBag take the patient from the window's ID box,
            // and the last two arguments are not passed on: the request keeps its defaults, so the
            // provider is asked for and any placer is accepted. The null date means today.
            PrintBag(QDate(), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"));
            break;
        case 6:
            PrintAddressLabel(box(boxFName) + QStringLiteral(" ") + box(boxLName), box(boxAddress), QString(),
                              box(boxCity) + QStringLiteral(", ") + box(boxProvince), box(boxPostalCode),
                              box(boxCountry));
            break;
        case 7: {
            // The option changes only the two names; address, phones and doctors go to the label
            // as shown.
            const bool caps = gChartLabelOptions[kAllCapsOption];
            PrintPatientLabel(box(boxPatientID), box(boxHealthNum) + QStringLiteral(" ") + box(boxVersionCode),
                              caps ? box(boxFName).toUpper() : box(boxFName),
                              caps ? box(boxLName).toUpper() : box(boxLName), box(boxDOB), box(boxSex),
                              box(boxAddress), box(boxCity), box(boxProvince), box(boxPostalCode), box(boxCountry),
                              box(boxHPhone), box(boxWPhone), box(boxRefDoc), box(boxFamDoc));
            break;
        }
        case 8:
            PrintNameLabel();
            break;
        case 10: {
            // Without six leading digits, as with a typed name, no label is printed and no message
            // appears.
            const QString number = box(boxRefDoc).left(6);
            if (IsAllDigits(number))
                PrintRefDocAddressLabel(number);
            break;
        }
        default:
            break;
        }
    } catch (const AppError& e) {
        forgetFailedBackupPrinter();
        ReportError(e);
    } catch (const std::exception& e) {
        forgetFailedBackupPrinter();
        ReportError(e);
    }
}

// --- the name label ---------------------------------------------------------------------------------

namespace {

// One name label on the backup label printer; false when no printer was chosen.
bool PrintNameLabelOnBackupPrinter(const QString& name, const QString& idLine)
{
    BackupLabelJob job;
    // Begin has to succeed before Printer() is used, since the settings below are meant for the
    // backup printer it selects.
    if (!job.Begin(QStringLiteral("Name label")))
        return false;
    PrinterObject& p = Printer();
    p.Orientation = vbPRORLandscape;
    const QString size = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("NameLabelSize"));
    if (size.isEmpty()) {
        p.FontSize = 26;
    } else {
        bool ok = false;
        const double points = size.trimmed().toDouble(&ok);
        if (!ok)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("PrintNameLabel"));
        p.FontSize = points;
    }
    p.FontBold = true;
    p.Print(name);
    if (!idLine.isEmpty())
        p.Print(idLine);
    p.FontBold = false;
    // The job's end sends the page and gives the previous printer back.
    return true;
}

}  // namespace

void frmPatients::PrintNameLabel()
{
    const QString id = txtFields[boxPatientID].Text();
    const QString name = txtFields[boxLName].Text() + QStringLiteral(", ") + txtFields[boxFName].Text();
    const bool withId = !gChartLabelOptions[kNoPatientIdOption];
    switch (LabelType) {
    case 0: {
        AskLabelCount();
        // The count is taken once after asking; zero or less skips the loop and prints nothing.
        const long copies = LabelCount;
        const bool skip = SkipLabelProgram();
        // After the program failed once, the other copies go to the backup printer.
        bool useProgram = !skip;
        const QString idLine = withId ? QStringLiteral("ID: ") + id : QString();
        for (long copy = 0; copy < copies; ++copy) {
            // The file is opened again for each copy until an attempt fails. If the second of
            // three copies fails, the first came from the label program, and the second and third
            // go to the backup printer.
            if (useProgram && OpenLabelFile(GetAppPath() + QStringLiteral("NAME.LB8"))) {
                // Both lines go into the single Address field, joined by "|", for example "Last,
                // First|ID: 12"; the label sheet below separates them with CR LF instead.
                SetLabelText(QStringLiteral("Address"), withId ? name + QStringLiteral("|") + idLine : name);
                PrintLabels(1);
                continue;
            }
            useProgram = false;
            // No printer chosen: the user is not asked again for the other copies.
            if (!PrintNameLabelOnBackupPrinter(name, idLine))
                return;
        }
        break;
    }
    case 2:
        PrintLabelSheet(withId ? name + QStringLiteral("\r\nID: ") + id : name, QStringLiteral("Name label"));
        break;
    case 1:
    case 3:
        PrintNameLabelDotMatrix(id, txtFields[boxFName].Text(), txtFields[boxLName].Text());
        break;
    default:
        break;
    }
}

// --- the document print row ---------------------------------------------------------------------------

void frmPatients::cmdDocMenu_Click()
{
    ChooseDocument(txtDoc);
}

void frmPatients::txtDoc_Change()
{
    DocumentChanged(txtDoc, txtPrinter);
}

// Prints nothing until a patient with a positive number has been read. The print menu's items
// differ in that they take the ID from the box, unsaved edits included.
void frmPatients::cmdPLPrint_Click()
{
    // The number of the patient read from the database, whatever box 0 shows now.
    if (m_shownPatientID <= 0)
        return;
    PrintPatientDocument(txtDoc, txtPrinter, m_shownPatientID);
}
