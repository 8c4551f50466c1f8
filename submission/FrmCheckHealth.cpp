/*
 * Builds and runs the overnight card validation window: for one doctor and one date it writes a
 * request file of fixed-width records and sends it by modem. cmdStart_Click checks the boxes,
 * PrepareOBECBatch writes the file, its HNBatches row and the patients' marks, and SubmitOBECByEDT
 * gives RunEdtUploadRoad the hooks that find the file and record it as sent. The two steps are
 * tied together by a batch key that both build from the date and the doctor's ID.
 * InstallValidationWindow lets the main timers drive the same path, and gAutoOBEC mutes the
 * window's own prompts.
 */
#include "submission/FrmCheckHealth.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/MainTimers.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/EdtUploadRoad.h"
#include "submission/ProviderBox.h"
#include "submission/frmEDT.h"

#include <QFile>
#include <exception>
#include <vector>

namespace {

// Layout sizes are in twips, 1440 to the inch, the unit MoveTwips takes.
constexpr int kWidth = 8655, kHeight = 6225;
constexpr int kBandHeight = 540;
const char kRequestFile[] = "OBECA.txt";

QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Pads by the full width and then cuts, so short and long texts both come out at exactly that
// width: "AB" at 4 becomes "AB" and two blanks, "ABC" at 2 becomes "AB".
QString Fit(const QString& text, int width)
{
    return (text + QString(width, QLatin1Char(' '))).left(width);
}

// The label sits 45 twips below the given top, so callers pass the same top as for the box beside
// it. The parent owns the label.
QLabel* AddCaption(const QString& text, QWidget* parent, int left, int top, int width)
{
    auto* label = new QLabel(text, parent);
    MoveTwips(label, left, top + 45, width, 255);
    return label;
}

std::optional<QDate> DateOfBox(const QString& text)
{
    return IsDate(text) ? ToDate(QVariant(text)) : std::nullopt;
}

}  // namespace

// The fields take 6 + 10 + 2 = 18 characters, and blanks fill the record to 79. Number 1234567890
// with version AB gives OBEC011234567890AB and 61 blanks. A missing version code still takes its
// two columns.
QString ObecRequestRecord(const QString& healthNum, const QString& versionCode)
{
    return Fit(QStringLiteral("OBEC01") + Fit(healthNum, 10) + Fit(versionCode, 2), 79);
}

// Matching the parentheses too keeps ID 12 from being found in "(123)". The result follows the
// order of doctorIDs, not that of the heading.
QString ProvidersInHeading(const QString& heading, const QStringList& doctorIDs)
{
    QStringList found;
    for (const QString& id : doctorIDs)
        if (heading.contains(QLatin1Char('(') + id + QLatin1Char(')')))
            found << id;
    return found.join(QStringLiteral(", "));
}

// Widgets made with new belong to their Qt parents, so the destructor has nothing to free for
// them. The signals are connected near the end, once the boxes they serve exist.
FrmCheckHealth::FrmCheckHealth(QWidget* parent) : Form(parent), fraEDT(this)
{
    setObjectName(QStringLiteral("FrmCheckHealth"));
    SetBorderStyle(vbFixedSingle);
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        setWindowFlag(hint, false);
    setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    SetWidth(kWidth);
    SetHeight(kHeight);
    DrawTitleBand(this, QStringLiteral("OBEC - Overnight Health Card Validation"));
    SetDragByBody(true);
    // Read after the border style and the size are set, because the rest of the layout is measured
    // from the client area.
    const int clientWidth = ScaleWidth(), clientHeight = ScaleHeight();
    const int bodyHeight = clientHeight - kBandHeight;

    fraMain.setObjectName(QStringLiteral("fraMain"));
    MoveTwips(&fraMain, 0, kBandHeight, clientWidth, bodyHeight);
    const int tabWidth = clientWidth - 240;
    // The 840 twips kept free below the tabs hold the note and the Close button, which start 780
    // and 690 twips above the bottom.
    const int tabHeight = bodyHeight - 840;
    tabMethod.Move(120, 0, tabWidth, tabHeight);
    QWidget* obec = tabMethod.AddTab(QStringLiteral("&OBEC"));
    // Pages never offered: nothing shows them.
    tabMethod.AddTab(QStringLiteral("&HCR"));
    tabMethod.AddTab(QStringLiteral("&IVR"));

    txtDoctor = new CoolBox(obec, QStringLiteral("txtDoctor"));
    txtDoctor->Move(2040, 240, 1200, 315);
    txtDoctor->SetMaxLength(8);
    txtDoctor->SetHasDropDown(true);
    txtDoctor->SetHasPullDown(true);
    txtDoctor->SetItemsDropdown(16);
    txtDoctor->SetWidthDropdown(4000 - 1200);
    // The buddy link makes the caption's Alt key move the focus into the box; the other two
    // captions do the same.
    AddCaption(QStringLiteral("Submit Patients &For"), obec, 120, 240, 1860)->setBuddy(txtDoctor->textBox());
    txtMethod = new CoolBox(obec, QStringLiteral("txtMethod"));
    txtMethod->Move(2040, 660, 1200, 315);
    txtMethod->SetHasDropDown(true);
    txtMethod->SetHasPullDown(true);
    AddCaption(QStringLiteral("Submit &Method"), obec, 120, 660, 1860)->setBuddy(txtMethod->textBox());
    txtLastDate = new CoolBox(obec, QStringLiteral("txtLastDate"));
    txtLastDate->Move(2040, 1080, 1200, 315);
    AddCaption(QStringLiteral("Appointment &Date"), obec, 120, 1080, 1860)->setBuddy(txtLastDate->textBox());
    cmdStart = new QPushButton(QStringLiteral("&Start"), obec);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setAutoDefault(false);
    MoveTwips(cmdStart, tabWidth - 1620, 240, 1380, 375);

    const int pageWidth = tabWidth - 240;
    fraWorking = new QFrame(obec);
    fraWorking->setObjectName(QStringLiteral("fraWorking"));
    fraWorking->setFrameShape(QFrame::Box);
    fraWorking->setAutoFillBackground(true);
    // This frame covers 1680 to 2580 and the summary starts at 1500, so they overlap. Each is
    // hidden before the other is shown.
    MoveTwips(fraWorking, 120, 1680, pageWidth, 900);
    auto* working = new QLabel(QStringLiteral("Please Wait, Preparing Submission"), fraWorking);
    working->setAlignment(Qt::AlignCenter);
    QFont bold = working->font();
    bold.setBold(true);
    working->setFont(bold);
    MoveTwips(working, 60, 150, pageWidth - 120, 255);
    lblCounter = new QLabel(fraWorking);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setAlignment(Qt::AlignCenter);
    MoveTwips(lblCounter, 60, 510, pageWidth - 120, 255);

    fraSummary = new QGroupBox(QStringLiteral("Summary"), obec);
    fraSummary->setObjectName(QStringLiteral("fraSummary"));
    fraSummary->setAutoFillBackground(true);
    // The tab strip's own row takes about 360 twips of its height.
    const int summaryHeight = tabHeight - 360 - 1500 - 120;
    MoveTwips(fraSummary, 60, 1500, pageWidth + 120, summaryHeight);
    txtDate = new CoolBox(fraSummary, QStringLiteral("txtDate"));
    txtDate->Move(1200, 300, 1320, 315);
    txtDate->SetLocked(true);
    txtDate->SetBorderStyle(0);
    AddCaption(QStringLiteral("Date Created"), fraSummary, 120, 300, 1020);
    txtFileName = new CoolBox(fraSummary, QStringLiteral("txtFileName"));
    txtFileName->Move(3780, 300, 1560, 315);
    txtFileName->SetLocked(true);
    txtFileName->SetBorderStyle(0);
    AddCaption(QStringLiteral("Filename"), fraSummary, 2880, 300, 840);
    gridSummary = new FlexGrid(fraSummary, QStringLiteral("gridSummary"));
    gridSummary->Move(120, 660, pageWidth - 120, summaryHeight - 780);

    lblNote.setObjectName(QStringLiteral("lblNote"));
    lblNote.setText(QStringLiteral("Files received by the ministry by 4:00 p.m. are processed overnight and the "
                                   "responses returned to the submitter by 7:00 a.m. the next business day."));
    lblNote.setWordWrap(true);
    MoveTwips(lblNote, 120, bodyHeight - 780, clientWidth - 1860, 600);
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdClose.setAutoDefault(false);
    MoveTwips(cmdClose, clientWidth - 1500, bodyHeight - 690, 1380, 375);
    SetDefaultButton(cmdStart);
    SetCancelButton(&cmdClose);

    // Takes the same rectangle as fraMain, so during an upload one simply replaces the other.
    fraEDT.Place(0, kBandHeight, clientWidth, bodyHeight);
    fraEDT.hide();

    connect(txtDoctor, &CoolBox::Change, this, &FrmCheckHealth::txtDoctor_Change);
    connect(txtDoctor, &CoolBox::KeyPress, this, &FrmCheckHealth::txtDoctor_KeyPress);
    connect(txtMethod, &CoolBox::KeyPress, this, &FrmCheckHealth::txtMethod_KeyPress);
    connect(cmdStart, &QPushButton::clicked, this, &FrmCheckHealth::cmdStart_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &FrmCheckHealth::cmdClose_Click);
    fraWorking->hide();
    fraSummary->hide();
}

FrmCheckHealth::~FrmCheckHealth() = default;

// --- loading and activation ------------------------------------------------------------

void FrmCheckHealth::Form_Load()
{
    try {
        // LoadDoctors swallows its own failure, so an unreadable provider list still leaves the
        // method and the grid to be set up.
        LoadDoctors();
        txtDoctor->SetText(gLastDoctor);
        txtMethod->AddItem(QStringLiteral("EDT"));
        // Only the first method exists here; any other stored one selects nothing.
        txtMethod->SetListIndex(gSubmitMethod == 0 ? 0 : -1);

        SetupGrid(gridSummary, 3);
        const char* headers[] = {"Doctor", "Patient ID", "Health Number"};
        const int widths[] = {1380, 1500, 2000};
        for (int col = 0; col < 3; ++col)
            SetGridColumn(gridSummary, col, QString::fromLatin1(headers[col]), widths[col], flexAlignLeftCenter);
        gridSummary->SetRowHeight(0, 420);
        gridSummary->SetRowHeightMin(270);
        FormatGridHeader(gridSummary, false);

        fraEDT.ApplyColors(gFieldColor, gFocusColor);
        SetWidgetBackColor(*fraWorking, gFieldColor);
        for (CoolBox* shown : {txtDate, txtFileName})
            shown->SetBackColor(vbButtonFace);
    } catch (const std::exception&) {
        // The window opens with what could be set.
    }
}

void FrmCheckHealth::LoadDoctors()
{
    try {
        LoadProviderBox(*txtDoctor);
    } catch (const std::exception&) {
    }
}

void FrmCheckHealth::Form_Activate()
{
    try {
        // Tabs count from 0, so 1 and 2 are the HCR and IVR pages.
        tabMethod.SetTabVisible(1, false);
        tabMethod.SetTabVisible(2, false);
        // Without the hook the box keeps the doctor that Form_Load put there.
        if (!onFirstBookHeading)
            return;
        const QString heading = onFirstBookHeading();
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors"), dao::dbOpenSnapshot);
        QStringList ids;
        for (; !rs->EOF_(); rs->MoveNext())
            ids << Text(rs->Fields(0));
        // Overwrites the box on each activation, and empties it when the heading names no known
        // doctor.
        txtDoctor->SetText(ProvidersInHeading(heading, ids));
    } catch (const std::exception&) {
    }
}

// --- boxes and keys ------------------------------------------------------------------------

void FrmCheckHealth::txtDoctor_Change()
{
    const QString text = txtDoctor->Text();
    // Text such as "AB12 - Name" is cut to "AB12". The shortened text no longer holds " -", so a
    // further Change raised by SetText does not cut again.
    const qsizetype picked = text.indexOf(QStringLiteral(" -"));
    if (picked >= 0)
        txtDoctor->SetText(text.left(picked));
    // The summary describes the batch of the doctor chosen before, so it goes away with any
    // change.
    fraSummary->hide();
}

void FrmCheckHealth::txtDoctor_KeyPress(short& KeyAscii)
{
    // KeyAscii is a reference: changing it replaces the typed character. Only a to z are raised.
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void FrmCheckHealth::txtMethod_KeyPress(short& KeyAscii)
{
    switch (KeyAscii) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case '3':
        txtMethod->SetListIndex(0);
        break;
    default:
        break;
    }
    // Every key is swallowed, so nothing can be typed into the box; E, D and 3 pick the EDT entry
    // instead.
    KeyAscii = 0;
}

void FrmCheckHealth::Form_KeyPress(short& KeyAscii)
{
    // The percent sign opens track 1 of a magnetic stripe card. It is cleared so that it does not
    // land in the box that has the focus.
    if (KeyAscii == '%') {
        KeyAscii = 0;
        StartCardSwipe();
    }
}

void FrmCheckHealth::cmdClose_Click()
{
    fraSummary->hide();
    // Destroying a QSaveFile that was not committed discards its temporary file and leaves the
    // target as it was. The form is then hidden, not unloaded.
    m_requestFile.reset();
    Hide();
}

// --- Start, the request and the upload -------------------------------------------------------

void FrmCheckHealth::cmdStart_Click()
{
    const QString doctorID = txtDoctor->Text().trimmed();
    fraSummary->hide();
    if (doctorID.isEmpty()) {
        // The automatic run has nobody to answer a box, so here and below it just returns.
        if (!gAutoOBEC)
            MsgBox(QStringLiteral("Please select a doctor."), vbExclamation, QStringLiteral("Error"));
        txtDoctor->SetFocus();
        return;
    }
    const QString dateText = txtLastDate->Text();
    if (!DateOfBox(dateText)) {
        if (!gAutoOBEC)
            MsgBox(QLatin1Char('\'') + dateText + QStringLiteral("' is not a valid date."), vbExclamation,
                   QStringLiteral("Error"));
        txtLastDate->SetFocus();
        return;
    }
    // With no method selected this is -1: the request file is still prepared, but the upload below
    // is skipped.
    gSubmitMethod = txtMethod->ListIndex();
    // The work below handles events, so an enabled button could start a second run or close the
    // window in the middle of this one.
    cmdStart->setEnabled(false);
    cmdClose.setEnabled(false);
    try {
        // PrepareOBECBatch reports its own exceptions and returns false, so the handler below
        // serves the upload step.
        if (PrepareOBECBatch(doctorID) && gSubmitMethod == 0)
            SubmitOBECByEDT(doctorID, QString());
    } catch (const std::exception& e) {
        cmdStart->setEnabled(true);
        cmdClose.setEnabled(true);
        // fraMain is hidden only while the progress panel is up; a failure at that point must
        // bring it back.
        if (fraMain.isHidden()) {
            fraEDT.hide();
            fraMain.show();
        }
        ReportError(e, QStringLiteral("Submission Start"));
        return;
    }
    cmdStart->setEnabled(true);
    cmdClose.setEnabled(true);
    cmdClose.setFocus();
}

void FrmCheckHealth::WriteRequestLine(QString& record)
{
    // Takes a record with or without its line end and writes 79 characters plus CR LF, 81 bytes in
    // all. Latin-1 uses one byte per character, so the columns keep their places. The caller's
    // record is emptied afterwards.
    if (record.endsWith(QStringLiteral("\r\n")))
        record.chop(2);
    if (record.size() < 79)
        record += QString(79 - int(record.size()), QLatin1Char(' '));
    // The file is open only while PrepareOBECBatch is writing; a call at any other time raises.
    if (!m_requestFile)
        RaiseError(52, QStringLiteral("Bad file name or number"), QStringLiteral("WriteRequestLine"));
    const QByteArray line = record.toLatin1() + "\r\n";
    if (m_requestFile->write(line) != line.size())
        RaiseError(75, QStringLiteral("Cannot write '") + m_requestFile->fileName() + QStringLiteral("': ") +
                           m_requestFile->errorString(),
                   QStringLiteral("WriteRequestLine"));
    ++lRequestLines;
    if (lRequestLines % 32 == 0) {
        lblCounter->setText(QString::number(lRequestLines) + QStringLiteral(" Records"));
        DoEvents();
    }
    record.clear();
}

bool FrmCheckHealth::PrepareOBECBatch(const QString& doctorID)
{
    // Holds the readable form of the latest patient update for the error report. The statement
    // executed uses parameters, and this text stays empty when the failure came earlier.
    QString lastStatement;
    lblCounter->clear();
    fraWorking->show();
    DoEvents();
    try {
        const std::optional<QDate> day = DateOfBox(txtLastDate->Text());
        if (!day)
            RaiseError(13, QStringLiteral("Type mismatch"), QStringLiteral("PrepareOBECBatch"));
        // 5 March 2024 and doctor AB12 give 20240305AB12. SubmitOBECByEDT must build the same key
        // to find the row.
        const QString batchID = day->toString(QStringLiteral("yyyyMMdd")) + doctorID;

        // All bookings are read first, because their number goes into the HNBatches row. A patient
        // booked twice stays in the list twice and gets two request lines.
        std::vector<QVariant> booked;
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From appointments Where DoctorID = ? And "
                                                            "AppDate = ? Order By AppTime, AppID"),
                                             {doctorID, *day}, dao::dbOpenSnapshot);
            for (; !rs->EOF_(); rs->MoveNext())
                booked.push_back(rs->Fields(0));
        }
        // No rows can also mean that a known doctor has no appointments on that day.
        if (booked.empty()) {
            fraWorking->hide();
            if (!gAutoOBEC)
                MsgBox(QStringLiteral("Doctor Not Found.\r\nPlease check that the Doctor ID is correct."), vbExclamation,
                       QStringLiteral("Error"));
            return false;
        }

        // Drops the rows of an earlier batch and keeps the heading.
        gridSummary->SetRows(1);
        sRequestFolder = GetAppPath();
        sRequestFileName = QString::fromLatin1(kRequestFile);
        const QString path = sRequestFolder + sRequestFileName;

        // A second preparation of the day keeps the first row and its count.
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID From HNBatches Where BatchID = ?"), {batchID},
                                             dao::dbOpenSnapshot);
            const bool exists = !rs->EOF_();
            rs->Close();
            // Records takes the number of appointments, counted before patients are skipped below,
            // so it can be higher than the number of lines in the file.
            if (!exists)
                gMainDb->Execute(QStringLiteral("Insert Into HNBatches (BatchID, FileName, Records) Values (?, ?, ?)"),
                                 {batchID, sRequestFileName, qlonglong(booked.size())}, dao::dbFailOnError);
        }
        SaveAllSettings();

        // Written whole or not at all: a failure keeps the previous request.
        m_requestFile = std::make_unique<QSaveFile>(path);
        if (!ownerfiles::OpenOwnerFile(*m_requestFile))
            RaiseError(75, QStringLiteral("Cannot write '") + path + QStringLiteral("': ") + m_requestFile->errorString(),
                       QStringLiteral("PrepareOBECBatch"));
        std::vector<qlonglong> written;
        for (const QVariant& patientID : booked) {
            // A booking gives no line when its patient ID is Null, when the patient row is gone,
            // or when the health number is empty.
            if (patientID.isNull())
                continue;
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select PatientID, HealthNum, VersionCode From patients Where PatientID = ?"), {patientID},
                dao::dbOpenSnapshot);
            if (rs->EOF_())
                continue;
            const QString healthNum = Text(rs->Fields(1));
            const QString versionCode = Text(rs->Fields(2));
            const qlonglong id = rs->Fields(0).toLongLong();
            rs->Close();
            if (healthNum.isEmpty())
                continue;
            DoEvents();
            QString record = ObecRequestRecord(healthNum, versionCode);
            WriteRequestLine(record);
            // Added only after the line was written, so the update below marks just the patients
            // who are in the file.
            written.push_back(id);
            // The tabs separate the three grid columns.
            gridSummary->AddItem(QStringList{doctorID, QString::number(id), healthNum + versionCode}.join(QLatin1Char('\t')));
        }

        if (written.empty()) {
            m_requestFile->cancelWriting();
            m_requestFile.reset();
            // Cancelling drops only the new temporary file; the request of an earlier run is
            // removed here so that it cannot pass for this one.
            QFile::remove(path);
            fraWorking->hide();
            if (!gAutoOBEC)
                MsgBox(QStringLiteral("No patient to submit."), vbInformation);
            return false;
        }
        // Only now does the new file replace the old one. Patients are marked after this, so a
        // failed write marks nobody.
        if (!m_requestFile->commit())
            RaiseError(75, QStringLiteral("Cannot write '") + path + QStringLiteral("': ") + m_requestFile->errorString(),
                       QStringLiteral("PrepareOBECBatch"));
        m_requestFile.reset();

        // One transaction for the whole list, so the patients' batch marks are committed together.
        WriteTransaction trans(*gMainDb);
        for (qlonglong id : written) {
            lastStatement = QStringLiteral("Update patients Set BatchID = '") + batchID +
                            QStringLiteral("' Where PatientID = ") + QString::number(id);
            gMainDb->Execute(QStringLiteral("Update patients Set BatchID = ? Where PatientID = ?"), {batchID, id},
                             dao::dbFailOnError);
        }
        trans.Commit();

        fraWorking->hide();
        txtDate->SetText(txtLastDate->Text());
        txtFileName->SetText(sRequestFileName);
        gridSummary->SetRow(gridSummary->Rows() - 1);
        fraSummary->show();
        SaveSetting(AppName(), QStringLiteral("Batch"), sRequestFileName, QStringLiteral("1"));
        return true;
    } catch (const std::exception& e) {
        // Drops a file that was not committed. One that was committed stays, even if marking the
        // patients failed.
        m_requestFile.reset();
        fraWorking->hide();
        ReportError(e, QStringLiteral("Prepare Batch\r\n") + lastStatement);
        return false;
    }
}

void FrmCheckHealth::SubmitOBECByEDT(const QString& doctorID, const QString& fileName)
{
    const std::optional<QDate> day = DateOfBox(txtLastDate->Text());
    // An unreadable date leaves the key empty here and is raised in beforeSession, where the road
    // reports it and restores the panels.
    const QString batchID = day ? day->toString(QStringLiteral("yyyyMMdd")) + doctorID : QString();
    EdtUploadRoad road;
    road.doctorID = doctorID;
    road.fileName = fileName;
    road.validation = true;
    road.folder = sRequestFolder.isEmpty() ? GetAppPath() : sRequestFolder;
    road.panel = &fraEDT;
    road.mainPanel = &fraMain;
    // The hooks capture locals by reference, which holds because RunEdtUploadRoad calls them
    // before it returns. This check runs first, so recordSent can rely on day having a value.
    road.beforeSession = [&] {
        if (!day)
            RaiseError(13, QStringLiteral("Type mismatch"), QStringLiteral("SubmitOBECByEDT"));
    };
    // SubmitDate is not part of the condition, so starting again for the same doctor and day sends
    // the file again.
    road.waitingFiles = [&] {
        return DistinctFileNames(QStringLiteral("Select FileName From HNBatches Where BatchID = ?"), {batchID});
    };
    road.recordSent = [&](const QString& file) {
        gMainDb->Execute(QStringLiteral("Update HNBatches Set SubmitDate = ? Where BatchID = ? And FileName = ?"),
                         {*day, batchID, file}, dao::dbFailOnError);
    };
    // An automatic run ends without the result box and its question about the log.
    road.showResult = !gAutoOBEC;
    road.errorContext = QStringLiteral("EDT Submit\r\nDoctor: ") + doctorID + QStringLiteral("\r\n");
    RunEdtUploadRoad(road);
}

// --- the afternoon run -------------------------------------------------------------------------

void InstallValidationWindow(MainTimers* timers)
{
    if (!timers)
        return;
    // Another modem session holds the line: the run waits for the next tick.
    timers->onValidationWindowVisible = [] {
        // IsLoaded is asked first because FormInstance would load the form just to test it.
        return (IsLoaded<FrmCheckHealth>() && FormInstance<FrmCheckHealth>().isVisible()) || IsLoaded<frmEDT>();
    };
    timers->onRunValidation = [](const QString& doctorID, const QString& lastDate) {
        FrmCheckHealth& f = FormInstance<FrmCheckHealth>();
        f.tabMethod.SetTab(0);
        // Shown before the boxes are filled, because activation can put the doctor of the booking
        // heading into txtDoctor.
        f.Show();
        f.txtLastDate->SetText(lastDate);
        f.txtDoctor->SetText(doctorID);
        f.cmdStart->setEnabled(false);
        // Runs the whole preparation and upload before returning, so the timer's callback lasts as
        // long as the session.
        f.cmdStart_Click();
    };
}
