/*
 * Runs four kinds of maintenance on the main database, one for each tab: deleting patients,
 * changing a patient's ID, deleting a provider and deleting old claims. cmdStart_Click validates
 * the inputs, then calls the Run method of the current page, which looks up what is affected, asks
 * for confirmation and only then changes data. Each Run method returns the closing message, or an
 * empty string when nothing was found or the user declined; cmdStart_Click uses that to decide
 * whether other windows must reload their lists. The longer purges report through a callback that
 * draws the progress bar. m_choice holds the selected kind of patient purge and also decides which
 * patient boxes are shown.
 */
#include "admin/frmPatientsPurge.h"

#include "admin/AdminWindows.h"
#include "appointments/book/BookProviders.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmPastClaims.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/frmEDTSetup.h"
#include "submission/frmPrepare.h"

#include <QDate>
#include <QTabBar>
#include <QLocale>

namespace {

constexpr int kPatientsPurgeWidth = 5325, kPatientsPurgeHeight = 3585;
constexpr int kBarLeft = 240, kBarTop = 2520, kBarWidth = 4845, kBarHeight = 255;
const QString kPatientsPurgeCrLf = QStringLiteral("\r\n");

void Cancelled()
{
    MsgBox(QStringLiteral("No changes were made."), vbInformation, QStringLiteral("Purge Cancelled"));
}

void NotFound(const QString& text)
{
    MsgBox(text, vbExclamation, QStringLiteral("Error"));
}

// Gives an empty string when the patient window is not loaded, so callers can put the result
// straight into a box. FormInstance is reached only after IsLoaded has said yes.
QString PatientFormId()
{
    return IsLoaded<frmPatients>() ? FormInstance<frmPatients>().txtFields[0].Text() : QString();
}

}  // namespace

frmPatientsPurge::frmPatientsPurge(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPatientsPurge"));
    UseFixedDialogFrame(*this);
    SetClientSize(kPatientsPurgeWidth, kPatientsPurgeHeight);
    DrawTitleBand(this, QStringLiteral("Purge / ID Change"));
    SetDragByBody(true);

    tabP.Move(120, 480, kPatientsPurgeWidth - 360, 1920);
    // Scroll buttons are off, so all four captions have to fit side by side in the strip; the
    // narrow padding makes room for them.
    tabP.tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    tabP.tabBar()->setUsesScrollButtons(false);
    // The order of these calls gives the page numbers that Tab() returns, which Form_Activate and
    // cmdStart_Click compare with the page constants. A tab added in between would shift them.
    QWidget* p0 = tabP.AddTab(QStringLiteral("P&urge Patient"));
    QWidget* p1 = tabP.AddTab(QStringLiteral("Change &IDs"));
    QWidget* p2 = tabP.AddTab(QStringLiteral("Purge &Provider"));
    QWidget* p3 = tabP.AddTab(QStringLiteral("Purge Cl&aims"));

    const char* const choices[] = {"Purge &one patient", "Purge patients in &range", "Purge &every patient",
                                   "Purge patients with no claims"};
    // The index of a button is also the purge choice passed to optPurge_Click, so the captions
    // must stay in the order of the purge constants.
    for (int i = 0; i < 4; ++i) {
        QRadioButton* b = optPurge.Add(i, new QRadioButton(QString::fromLatin1(choices[i]), p0));
        b->setObjectName(QStringLiteral("optPurge"));
        MoveTwips(b, 120, 120 + i * 300, 2600, 255);
        m_group.addButton(b, i);
        // toggled fires for the button being switched off as well as for the one switched on; only
        // the latter sets the choice.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPurge_Click(i);
        });
    }
    for (int i = 0; i < 2; ++i) {
        QLabel* l = lblPatients.Add(i, new QLabel(p0));
        l->setObjectName(QStringLiteral("lblPatients"));
        MoveTwips(l, 2880, 120 + i * 660, 1800, 240);
        CoolBox* b = txtPatients.Add(i, new CoolBox(p0, QStringLiteral("txtPatients")));
        b->Move(2880, 360 + i * 660, 1800, 285);
        // The "&" shortcut in a label's text works only through a buddy. It points to the inner
        // text box, which is what takes the typing.
        l->setBuddy(b->textBox());
    }
    const char* const ids[] = {"Patient's Current ID", "Change ID To"};
    for (int i = 0; i < 2; ++i) {
        QLabel* l = lblPatID.Add(i, new QLabel(QString::fromLatin1(ids[i]), p1));
        MoveTwips(l, 240, 240 + i * 600, 2000, 240);
        CoolBox* b = txtPatID.Add(i, new CoolBox(p1, QStringLiteral("txtPatID")));
        b->Move(2400, 200 + i * 600, 1800, 285);
    }
    lblDoctor = new QLabel(QStringLiteral("Select Provider ID"), p2);
    MoveTwips(lblDoctor, 240, 480, 2000, 240);
    txtDoctor = new CoolBox(p2, QStringLiteral("txtDoctor"));
    txtDoctor->Move(2400, 440, 900, 285);
    txtDoctor->SetMaxLength(3);
    // Needs no member: the page p3 is its parent and deletes it.
    MoveTwips(new QLabel(QStringLiteral("Purge all claims older than"), p3), 240, 480, 2200, 240);
    txtMonths = new CoolBox(p3, QStringLiteral("txtMonths"));
    txtMonths->Move(2460, 440, 600, 285);
    txtMonths->SetAlignment(1);
    MoveTwips(new QLabel(QStringLiteral("months."), p3), 3120, 480, 900, 240);

    MoveTwips(&lblPurgeBorder, kBarLeft, kBarTop, kBarWidth, kBarHeight);
    lblPurgeBorder.setFrameShape(QFrame::Box);
    lblPurgeBorder.setAutoFillBackground(true);
    // The fill lies 15 twips inside the border on each side and starts as a sliver of 15;
    // UpdatePurgeProgress widens it from there.
    MoveTwips(&lblPurgeProgress, kBarLeft + 15, kBarTop + 15, 15, kBarHeight - 30);
    lblPurgeProgress.setAutoFillBackground(true);
    MoveTwips(&lblPurgePercent, kBarLeft, kBarTop, kBarWidth, kBarHeight);
    lblPurgePercent.setAlignment(Qt::AlignCenter);
    HidePurgeProgress();

    cmdStart.setObjectName(QStringLiteral("cmdStart"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    MoveTwips(&cmdStart, 2760, 2940, 1095, 375);
    MoveTwips(&cmdClose, 3960, 2940, 1095, 375);
    cmdStart.setAutoDefault(false);
    cmdClose.setAutoDefault(false);
    SetCancelButton(&cmdClose);

    connect(&cmdStart, &QPushButton::clicked, this, &frmPatientsPurge::cmdStart_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPatientsPurge::cmdClose_Click);
    connect(txtDoctor, &CoolBox::KeyPress, this, &frmPatientsPurge::txtDoctor_KeyPress);
}

void frmPatientsPurge::Form_Load()
{
    // Finds the boxes by type, so a CoolBox added to any page gets the same colours without
    // further code.
    for (CoolBox* box : findChildren<CoolBox*>()) {
        box->SetBackColor(gFieldColor);
        box->SetBackColorFocus(gFocusColor);
    }
    txtMonths->SetText(QStringLiteral("6"));
    optPurge[0].setChecked(true);
    // Called directly as well, because setChecked raises no toggled signal if the button is
    // already checked, and the labels and boxes must match the choice before the window is shown.
    optPurge_Click(0);
}

void frmPatientsPurge::Form_Activate()
{
    try {
        // Inputs are emptied at every activation, so values left from an earlier showing cannot
        // start a purge. The page and the purge choice stay as they were.
        ClearPurgeInputs();
        switch (tabP.Tab()) {
        case pagePurgePatients:
            // isHidden asks whether optPurge_Click has hidden the box itself. For the two choices
            // that take no ID, the box is neither filled nor focused.
            if (!txtPatients[0].isHidden()) {
                txtPatients[0].SetText(PatientFormId());
                txtPatients[0].SetFocus();
            }
            break;
        case pageChangeIds:
            // The ID from the patient window saves typing the old one, so the focus moves on to
            // the new ID; without it the old ID has to be entered first.
            txtPatID[0].SetText(PatientFormId());
            (txtPatID[0].Text().isEmpty() ? txtPatID[0] : txtPatID[1]).SetFocus();
            break;
        case pagePurgeProvider:
            txtDoctor->SetFocus();
            break;
        default:
            txtMonths->SetFocus();
            break;
        }
    } catch (...) {
    }
}

void frmPatientsPurge::optPurge_Click(int Index)
{
    // Kept for Inputs and RunPatientPurge, which read the choice from here and not from the
    // buttons.
    m_choice = Index;
    if (Index == purgeOnePatient)
        lblPatients[0].setText(QStringLiteral("&Patient ID"));
    if (Index == purgeRange) {
        lblPatients[0].setText(QStringLiteral("Range Start"));
        lblPatients[1].setText(QStringLiteral("Range End"));
    }
    // One patient needs one box and a range needs two; the other two choices need none.
    const bool first = Index == purgeOnePatient || Index == purgeRange;
    lblPatients[0].setVisible(first);
    txtPatients[0].setVisible(first);
    lblPatients[1].setVisible(Index == purgeRange);
    txtPatients[1].setVisible(Index == purgeRange);
}

void frmPatientsPurge::txtDoctor_KeyPress(short& KeyAscii)
{
    // Turns a to z into capitals as they are typed, so 'b' (98) becomes 'B' (66). Other characters
    // pass unchanged.
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 32);
}

void frmPatientsPurge::ClearPurgeInputs()
{
    for (int i = 0; i < 2; ++i) {
        txtPatients[i].SetText(QString());
        txtPatID[i].SetText(QString());
    }
    txtDoctor->SetText(QString());
    // Goes back to six months, the same default as at load, and not to an empty box.
    txtMonths->SetText(QStringLiteral("6"));
}

// Collects the fields of every page along with the page and the choice, so PurgeInputProblems can
// judge them without access to the window.
PurgeInputs frmPatientsPurge::Inputs() const
{
    PurgeInputs in;
    in.page = tabP.Tab();
    in.choice = m_choice;
    for (int i = 0; i < 2; ++i) {
        in.patients[i] = txtPatients[i].Text();
        in.patId[i] = txtPatID[i].Text();
    }
    in.doctor = txtDoctor->Text();
    in.months = txtMonths->Text();
    return in;
}

bool frmPatientsPurge::ValidatePurgeInput()
{
    // An empty text means there is no problem. Otherwise all of it is shown in one message and the
    // caller must not go on.
    const QString lines = PurgeInputProblems(Inputs());
    if (lines.isEmpty())
        return true;
    MsgBox(lines, vbExclamation, QStringLiteral("Error"));
    return false;
}

// --- progress -------------------------------------------------------------------------------------

void frmPatientsPurge::ShowPurgeProgress()
{
    // Sets the Window role of the palette, which shows only because the constructor turned on
    // autoFillBackground for both labels.
    auto colour = [](QLabel& l, const QColor& c) {
        QPalette pal = l.palette();
        pal.setColor(QPalette::Window, c);
        l.setPalette(pal);
    };
    colour(lblPurgeBorder, QColor(240, 240, 255));
    lblPurgeBorder.show();
    lblPurgePercent.clear();
    colour(lblPurgeProgress, QColor(128, 128, 255));
    // Back to the starting sliver, as the fill may still have its width from an earlier run.
    MoveTwips(&lblPurgeProgress, kBarLeft + 15, kBarTop + 15, 15, kBarHeight - 30);
    lblPurgeProgress.show();
    lblPurgePercent.show();
    // The text covers the same area as the bar and has to lie above the fill to stay readable.
    lblPurgePercent.raise();
    // Paints at once, because no events are processed while the purge is running.
    repaint();
}

void frmPatientsPurge::UpdatePurgeProgress(long done, long total)
{
    // Avoids a division by zero when there is nothing to count.
    if (total <= 0)
        return;
    const double share = double(done) / double(total);
    // With 50 of 200 done the share is 0.25: the text reads "25% (50 records)" and the fill is
    // int(0.25 * 4815) = 1203 twips wide. It never gets narrower than 15.
    lblPurgePercent.setText(QLocale().toString(qRound(share * 100)) + QStringLiteral("% (") + QString::number(done) +
                            QStringLiteral(" records)"));
    MoveTwips(&lblPurgeProgress, kBarLeft + 15, kBarTop + 15, std::max(15, int(share * (kBarWidth - 30))),
              kBarHeight - 30);
    // Painted without running events: the transaction is still open.
    lblPurgeBorder.repaint();
    lblPurgeProgress.repaint();
    lblPurgePercent.repaint();
}

void frmPatientsPurge::HidePurgeProgress()
{
    lblPurgeBorder.hide();
    lblPurgeProgress.hide();
    lblPurgePercent.hide();
}

// --- Start ----------------------------------------------------------------------------------------

void frmPatientsPurge::cmdStart_Click()
{
    // Must come first: the Run methods dereference the parsed patient numbers without checking
    // them again.
    if (!ValidatePurgeInput())
        return;
    // Both buttons stay disabled until the closing message has been answered, so a run can be
    // neither started twice nor closed halfway.
    cmdStart.setEnabled(false);
    cmdClose.setEnabled(false);
    // Read once, so the reloads after the run go by the same page that was run.
    const int page = tabP.Tab();
    QString finished;
    {
        // The inner block ends the wait cursor before the closing message appears.
        WaitCursor wait;
        try {
            switch (page) {
            case pagePurgePatients: finished = RunPatientPurge(); break;
            case pageChangeIds: finished = RunIdChange(); break;
            case pagePurgeProvider: finished = RunProviderPurge(); break;
            default: finished = RunOldClaimsPurge(); break;
            }
        } catch (const std::exception& e) {
            // An exception leaves the Run method before its own call to hide the bar. finished is
            // still empty then, so no list is reloaded and no success is reported.
            HidePurgeProgress();
            ReportError(e);
        }
    }
    if (!finished.isEmpty()) {
        // Only a provider purge changes the provider lists. The past claims and EDT setup windows
        // are refreshed only if they are loaded.
        if (page == pagePurgeProvider) {
            FormInstance<frmClaim>().LoadDoctors();
            FormInstance<frmPrepare>().LoadDoctors();
            if (IsLoaded<frmPastClaims>())
                FormInstance<frmPastClaims>().LoadDoctors();
            if (IsLoaded<frmEDTSetup>())
                FormInstance<frmEDTSetup>().LoadDoctors();
        }
        // Comes after each successful run of any page, before the message, so the lists are
        // already up to date when the user reads it.
        ReloadClaimLists();
        ClearPurgeInputs();
        MsgBox(finished, vbInformation, QStringLiteral("Finished"));
    }
    cmdStart.setEnabled(true);
    cmdClose.setEnabled(true);
    cmdClose.setFocus();
}

QString frmPatientsPurge::RunPatientPurge()
{
    PatientSelection selection;
    selection.choice = m_choice;
    // The selection carries only the numbers its choice needs; the dereference relies on
    // ValidatePurgeInput having accepted the texts.
    if (m_choice == purgeOnePatient || m_choice == purgeRange)
        selection.first = *PatientNumber(txtPatients[0].Text());
    if (m_choice == purgeRange)
        selection.last = *PatientNumber(txtPatients[1].Text());
    // Looked up before asking, so the question can tell what would be deleted and an empty result
    // ends here without one.
    const FoundPatients found = FindPatients(*gMainDb, selection);
    if (found.count == 0) {
        NotFound(QStringLiteral("No patient(s) were found."));
        return QString();
    }
    if (MsgBox(PatientPurgeQuestion(m_choice, found), vbYesNo | vbQuestion, QStringLiteral("Confirm Purge")) != vbYes) {
        Cancelled();
        return QString();
    }
    // Only the purge of patients without claims shows the bar. For the other choices the callback
    // still runs, but its labels are hidden and nothing is painted.
    const bool progress = m_choice == purgeNoClaims;
    if (progress)
        ShowPurgeProgress();
    const QStringList logged = PurgePatients(*gMainDb, selection, [this](long done, long total) {
        UpdatePurgeProgress(done, total);
    });
    if (progress)
        HidePurgeProgress();
    // The statements are logged after PurgePatients has returned, so a purge that throws leaves
    // none of them in the log.
    for (const QString& statement : logged)
        LogSyncSql(statement);
    // IsLoaded is tested separately because PatientFormId is empty for an unloaded window and
    // could then equal an empty box. The page is cleared so it does not go on showing a patient
    // who was just deleted.
    if (IsLoaded<frmPatients>() && PatientFormId() == txtPatients[0].Text())
        FormInstance<frmPatients>().ClearPage();
    return (m_choice == purgeOnePatient ? QStringLiteral("Patient was") : QStringLiteral("Patients were")) +
           QStringLiteral(" successfully purged from the database.");
}

QString frmPatientsPurge::RunIdChange()
{
    const QString oldText = txtPatID[0].Text(), newText = txtPatID[1].Text();
    const qint64 oldId = *PatientNumber(oldText), newId = *PatientNumber(newText);
    // The checks run in order: the old ID must exist, the new one must not be refused, and then
    // the user must agree. Nothing is written before all three have passed.
    const QString summary = PatientSummary(*gMainDb, oldId);
    if (summary.isEmpty()) {
        NotFound(QStringLiteral("Patient not found."));
        return QString();
    }
    if (const QString refusal = PatientIdRefusal(*gMainDb, newId); !refusal.isEmpty()) {
        NotFound(refusal);
        return QString();
    }
    if (MsgBox(summary + QStringLiteral("Change this patient's ID to ") + QString::number(newId) + QStringLiteral("?"),
               vbYesNo | vbQuestion, QStringLiteral("Confirm Change ID")) != vbYes) {
        Cancelled();
        return QString();
    }
    // ChangePatientId makes the change and returns the statement to log; if it throws, nothing is
    // logged.
    LogSyncSql(ChangePatientId(*gMainDb, oldId, newId));
    // Windows still showing the old ID are moved to the new one, as the old number no longer leads
    // to this patient. Windows with another patient are left alone.
    if (IsLoaded<frmPatients>() && PatientFormId() == oldText)
        FormInstance<frmPatients>().txtFields[0].SetText(QString::number(newId));
    if (IsLoaded<frmClaim>() && FormInstance<frmClaim>().txtPatientID->Text() == oldText)
        FormInstance<frmClaim>().txtPatientID->SetText(QString::number(newId));
    return QStringLiteral("Patient ID was successfully changed.");
}

QString frmPatientsPurge::RunProviderPurge()
{
    const QString doctor = txtDoctor->Text().trimmed();
    // An empty optional means there is no such provider; otherwise the counts go into the
    // confirmation question.
    const std::optional<ProviderCounts> counts = FindProvider(*gMainDb, doctor);
    if (!counts) {
        NotFound(QStringLiteral("Provider not found."));
        return QString();
    }
    if (MsgBox(ProviderPurgeQuestion(*counts), vbYesNo | vbQuestion, QStringLiteral("Confirm Purge")) != vbYes) {
        Cancelled();
        return QString();
    }
    PurgeProvider(*gMainDb, doctor);
    // Follows the deletion, so the appointment book is told only about a purge that went through.
    AppBookProvidersChanged();
    return QStringLiteral("Provider was successfully purged.");
}

QString frmPatientsPurge::RunOldClaimsPurge()
{
    const QString months = txtMonths->Text();
    // Worked out once and used for both the count and the purge, so the question and the deletion
    // go by the same date even if midnight passes in between.
    const QString cutoff = OldClaimsCutoff(Today(), months.toLong());
    const long n = CountOldClaims(*gMainDb, cutoff);
    if (n == 0) {
        MsgBox(QStringLiteral("No claims found."), vbExclamation, QStringLiteral("Purge Claims"));
        return QString();
    }
    if (MsgBox(QStringLiteral("This will permanently delete ") + QString::number(n) + QStringLiteral(" claims.") +
                   kPatientsPurgeCrLf + kPatientsPurgeCrLf + QStringLiteral("Are you sure?"),
               vbYesNo | vbQuestion, QStringLiteral("Purge Claims")) != vbYes)
        return QString();
    // Shown only after the user has agreed, so the bar never appears for a declined purge.
    ShowPurgeProgress();
    const OldClaimsOutcome outcome =
        PurgeOldClaims(*gMainDb, cutoff, [this](long done, long total) { UpdatePurgeProgress(done, total); });
    HidePurgeProgress();
    // The purge may keep some claims, and the closing text is built with that result.
    return OldClaimsFinishedText(months, outcome.kept);
}

void frmPatientsPurge::cmdClose_Click()
{
    // Only hides the window: the instance stays loaded with its page and choice, and Form_Activate
    // clears the inputs at the next showing.
    Hide();
}
