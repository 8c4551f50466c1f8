// The overnight health-card validation: the window, the request file and its
// batch, the upload of the request, and the afternoon's unattended run.
#include "core/MainTimers.h"
#include "submission/EdtUploadRoad.h"
#include "submission/FrmCheckHealth.h"
#include "tests/submission/EdtRoadFixture.h"

#include <gtest/gtest.h>

namespace {

// Books appointments for this day, starts the validation window for a provider, and checks the
// request file, the HNBatches row, the patients' stamps and the summary grid. A start first
// prepares OBECA.txt and its batch row; with the EDT method it then uploads the file, and a
// successful upload fills in SubmitDate. The tests share one window instance, the global
// gSubmitMethod, which the window reads when it is loaded, and gAutoOBEC, which silences its
// messages. The last test reaches the same window through the timers, with the clock set to the
// day before.
const QDate kDay(2024, 3, 16);

class ObecTest : public EdtRoadTest {
protected:
    void SetUp() override
    {
        EdtRoadTest::SetUp();
        gSubmitMethod = 1;  // prepare only, unless a case chooses EDT
        // AB and CD get appointments in the tests. EF never does, so it stands for a known
        // provider with an empty day.
        addDoctor(QStringLiteral("AB"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("00"));
        addDoctor(QStringLiteral("CD"), QStringLiteral("0000"), QStringLiteral("222222"), QStringLiteral("00"));
        addDoctor(QStringLiteral("EF"), QStringLiteral("0000"), QStringLiteral("333333"), QStringLiteral("00"));
    }
    void TearDown() override
    {
        // Global, so it is reset here for the case that a test ends while the flag is still on.
        gAutoOBEC = false;
        // A static member, which outlives the window; a handler left in it would still be there
        // for the next test.
        FrmCheckHealth::onFirstBookHeading = nullptr;
        EdtRoadTest::TearDown();
    }

    // A default QVariant stores Null and an empty string stores empty text. The tests use both as
    // a patient without a card.
    static void addPatient(long id, const QVariant& health, const QVariant& version = QVariant())
    {
        exec(QStringLiteral("Insert Into patients (PatientID, LName, HealthNum, VersionCode) Values (?, 'Pat', ?, ?)"),
             {QVariant::fromValue(id), health, version});
    }
    // The time is given in minutes of the day, so 540 is nine o'clock. A patientID of 0 stands for
    // an appointment without a patient record.
    static void book(long appID, const QString& doctor, long patientID, int minutes, const QDate& day = kDay)
    {
        exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, AppDate, AppTime, Status) "
                            "Values (?, ?, ?, ?, ?, 0)"),
             {QVariant::fromValue(appID), doctor, QVariant::fromValue(patientID), day, minutes});
    }
    // Returns the same window on each call until it is unloaded, so its counters, boxes and grid
    // carry over from one start to the next.
    static FrmCheckHealth& window() { return FormInstance<FrmCheckHealth>(); }
    // The window ready to start for the provider on kDay.
    static FrmCheckHealth& ready(const QString& doctor)
    {
        FrmCheckHealth& f = window();
        f.txtDoctor->SetText(doctor);
        f.txtLastDate->SetText(DateText(kDay));
        return f;
    }
    // One text per batch, such as "20240316AB|5|OBECA.txt|-": the ID made of day and provider, the
    // number of appointments, the file, and the day it was sent, or a dash while it is unsent.
    static QStringList batchRows()
    {
        QStringList rows;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, Records, FileName, SubmitDate From HNBatches "
                                                        "Order By BatchID"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant sent = rs->Fields(3);
            // The Null test has to come first, because ToDate's result is dereferenced without a
            // further check.
            rows << rs->Fields(0).toString() + QLatin1Char('|') + rs->Fields(1).toString() + QLatin1Char('|') +
                        rs->Fields(2).toString() + QLatin1Char('|') +
                        (sent.isNull() ? QStringLiteral("-") : ToDate(sent)->toString(Qt::ISODate));
        }
        return rows;
    }
    // Gives the batch the patient was last sent with, or empty text where the column is Null.
    static QString stamp(long patientID)
    {
        return value(QStringLiteral("Select BatchID From patients Where PatientID = ?"), {QVariant::fromValue(patientID)})
            .toString();
    }
    static QStringList summary(const FrmCheckHealth& f)
    {
        QStringList rows;
        // Row 0 is skipped, as it holds no appointment.
        for (int r = 1; r < f.gridSummary->Rows(); ++r)
            rows << f.gridSummary->TextMatrix(r, 0) + QLatin1Char('|') + f.gridSummary->TextMatrix(r, 1) +
                        QLatin1Char('|') + f.gridSummary->TextMatrix(r, 2);
        return rows;
    }
    bool requestExists() const { return QFile::exists(path(QStringLiteral("OBECA.txt"))); }
};

TEST_F(ObecTest, TheRequestHoldsOneRecordPerBookedPatientWithACard)
{
    // Patient 1 has a version code, patient 2 has none and patient 3 has no card at all. The
    // request gets a record for each of AB's appointments that day with a card, so patient 1,
    // booked at 540 and at 840, is in it twice.
    addPatient(1, QStringLiteral("1234567890"), QStringLiteral("AB"));
    addPatient(2, QStringLiteral("123456789012"));
    addPatient(3, QVariant());
    book(1, QStringLiteral("AB"), 1, 540);
    book(2, QStringLiteral("AB"), 2, 600);
    book(3, QStringLiteral("AB"), 3, 660);
    book(4, QStringLiteral("AB"), 0, 720);  // a typed name only
    book(5, QStringLiteral("AB"), 1, 840);
    book(6, QStringLiteral("CD"), 3, 540);
    // Neither this appointment on the next day nor the one of CD above may get into the request or
    // its count.
    book(7, QStringLiteral("AB"), 3, 540, kDay.addDays(1));

    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    f.cmdStart_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(fileBytes(QStringLiteral("OBECA.txt")), fixture(QStringLiteral("obec_request.txt")));
    const QByteArray bytes = fileBytes(QStringLiteral("OBECA.txt"));
    // The split takes the line feed away, so 1 is added to reach the 81 bytes of a record. The
    // piece behind the last line feed is empty and is left out by taking three.
    for (const QByteArray& line : bytes.split('\n').mid(0, 3))
        EXPECT_EQ(line.size() + 1, 81);
    EXPECT_EQ(summary(f), (QStringList{"AB|1|1234567890AB", "AB|2|123456789012", "AB|1|1234567890AB"}));
    // The grid ends up on its last row, the third appointment with a card.
    EXPECT_EQ(f.gridSummary->Row(), 3);
    EXPECT_FALSE(f.fraSummary->isHidden());
    EXPECT_TRUE(f.fraWorking->isHidden());
    EXPECT_EQ(f.txtDate->Text(), DateText(kDay));
    EXPECT_EQ(f.txtFileName->Text(), "OBECA.txt");
    // The 5 counts all of AB's appointments of the day, also the one without a card and the one
    // without a patient, while the file holds three records.
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|5|OBECA.txt|-"}));
    EXPECT_EQ(stamp(1), "20240316AB");
    EXPECT_EQ(stamp(2), "20240316AB");
    // No card, so nothing about this patient was sent and no stamp is set.
    EXPECT_EQ(stamp(3), "");
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Batch"), QStringLiteral("OBECA.txt"), QString()), "1");
    // The method box was empty: nothing dialled.
    EXPECT_TRUE(modem->received().isEmpty());
    // SetUp stored 1, which the box does not offer; the start replaces it with -1, the index of an
    // empty box.
    EXPECT_EQ(gSubmitMethod, -1);
    EXPECT_TRUE(f.cmdStart->isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());

    // A second preparation of the day writes the file anew and keeps the first row.
    book(8, QStringLiteral("AB"), 2, 900);
    f.cmdStart_Click();
    // There are six appointments by now, but the row still says 5: the existing row is not
    // updated.
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|5|OBECA.txt|-"}));
    // Three records before and one more for appointment 8, so 4 times 81 bytes; an appended file
    // would be longer.
    EXPECT_EQ(fileBytes(QStringLiteral("OBECA.txt")).size(), 4 * 81);
}

TEST_F(ObecTest, EveryThirtySecondLineOfTheWindowsLifeShowsTheCount)
{
    addPatient(1, QStringLiteral("1234567890"));
    for (int i = 0; i < 20; ++i)
        book(i + 1, QStringLiteral("AB"), 1, 480 + i);
    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    f.cmdStart_Click();
    // The count belongs to the window and goes on over both starts. The 32nd line is the twelfth
    // of the second start, so the label stays empty after 20 lines, and after 40 it still shows
    // 32.
    EXPECT_EQ(f.lRequestLines, 20);
    EXPECT_EQ(f.lblCounter->text(), "");
    f.cmdStart_Click();
    EXPECT_EQ(f.lRequestLines, 40);
    EXPECT_EQ(f.lblCounter->text(), "32 Records");
}

TEST_F(ObecTest, StartsThatFindNothingToSendTellWhyUnlessUnattended)
{
    // One card is Null and the other empty; together with the appointment without a patient, CD
    // has three bookings and nothing to send.
    addPatient(3, QVariant());
    addPatient(4, QStringLiteral(""));
    book(1, QStringLiteral("CD"), 3, 540);
    book(2, QStringLiteral("CD"), 4, 600);
    book(3, QStringLiteral("CD"), 0, 660);
    // One start and what it should tell. A null focus means that the focus is not checked for that
    // case.
    struct Case {
        const char* doctor;
        const char* date;
        const char* message;
        int icon;
        const char* focus;
    };
    // ZZ has no doctor record and EF has one but no appointment; both get the same message. CD
    // gets past that point and fails for want of a card.
    const Case cases[] = {
        {"  ", "2024/3/16", "Please select a doctor.", vbExclamation, "txtDoctor"},
        {"AB", "", "'' is not a valid date.", vbExclamation, "txtLastDate"},
        {"AB", "2024/13/45", "'2024/13/45' is not a valid date.", vbExclamation, "txtLastDate"},
        {"ZZ", "2024/3/16", "Doctor Not Found.\r\nPlease check that the Doctor ID is correct.", vbExclamation, nullptr},
        {"EF", "2024/3/16", "Doctor Not Found.\r\nPlease check that the Doctor ID is correct.", vbExclamation, nullptr},
        {"CD", "2024/3/16", "No patient to submit.", vbInformation, nullptr},
    };
    FrmCheckHealth& f = window();
    f.Show();
    // The second round repeats the cases with gAutoOBEC on: the messages are gone, but the focus,
    // the frames and the old request must end up as in the first.
    for (bool unattended : {false, true}) {
        for (const Case& c : cases) {
            // Written anew for each case, because the CD case removes it and the check at the end
            // of the loop depends on it.
            writeProgramFile(QStringLiteral("OBECA.txt"), "an older request\r\n");
            f.txtDoctor->SetText(QString::fromLatin1(c.doctor));
            f.txtLastDate->SetText(QString::fromLatin1(c.date));
            dialogs->clear();
            gAutoOBEC = unattended;
            f.cmdStart_Click();
            // Switched off right after the start, before an ASSERT can leave the test.
            gAutoOBEC = false;
            if (unattended) {
                EXPECT_TRUE(dialogs->asked().empty()) << c.message;
            } else {
                ASSERT_EQ(dialogs->asked().size(), 1u) << c.message;
                EXPECT_EQ(dialogs->last().text, c.message);
                EXPECT_EQ(dialogs->last().icon(), c.icon) << c.message;
                EXPECT_EQ(dialogs->last().title, c.icon == vbInformation ? QString() : QStringLiteral("Error"));
            }
            if (c.focus) {
                // The focus sits on the text box inside the CoolBox, which is found by its object
                // name.
                EXPECT_EQ(f.focusWidget(), f.findChild<CoolBox*>(QString::fromLatin1(c.focus))->textBox()) << c.focus;
            }
            EXPECT_TRUE(f.fraSummary->isHidden()) << c.message;
            EXPECT_TRUE(f.fraWorking->isHidden()) << c.message;
            // Only a preparation that found appointments touches the old request.
            EXPECT_EQ(requestExists(), QString::fromLatin1(c.doctor) != QLatin1String("CD")) << c.message;
        }
    }
    // The batch of appointments without a card stays, with every appointment counted.
    EXPECT_EQ(batchRows(), (QStringList{"20240316CD|3|OBECA.txt|-"}));
    EXPECT_TRUE(modem->received().isEmpty());
}

TEST_F(ObecTest, TheMethodBoxOffersOnlyEdt)
{
    for (long stored : {0L, 1L, 2L}) {
        // The box takes its choice from gSubmitMethod while the window loads, so each stored value
        // needs a new window.
        UnloadForm<FrmCheckHealth>();
        gSubmitMethod = stored;
        FrmCheckHealth& f = window();
        ASSERT_EQ(f.txtMethod->ListCount(), 1);
        // A stored 0 selects the single entry; 1 and 2 are not on offer and leave the box empty.
        EXPECT_EQ(f.txtMethod->Text(), stored == 0 ? QStringLiteral("EDT") : QString()) << stored;
        EXPECT_EQ(f.txtMethod->ListIndex(), stored == 0 ? 0 : -1) << stored;
    }
    struct Key {
        char key;
        int index;
    };
    // Either case of e and d, and also the 3, choose the entry; x and z leave the box without one.
    const Key keys[] = {{'x', -1}, {'z', -1}, {'e', 0}, {'E', 0}, {'d', 0}, {'D', 0}, {'3', 0}};
    for (const Key& k : keys) {
        FrmCheckHealth& f = window();
        // Emptied before each key, so that a choice made by the key before cannot pass for this
        // one's.
        f.txtMethod->SetListIndex(-1);
        short ascii = k.key;
        f.txtMethod_KeyPress(ascii);
        // The key is handed over by reference and set to 0, so that it is not typed into the box
        // as well.
        EXPECT_EQ(ascii, 0) << k.key;
        EXPECT_EQ(f.txtMethod->ListIndex(), k.index) << k.key;
    }
}

TEST_F(ObecTest, TheProviderBoxKeepsTheIdentifierAndHidesTheSummary)
{
    addPatient(1, QStringLiteral("1234567890"));
    book(1, QStringLiteral("AB"), 1, 540);
    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    ASSERT_EQ(f.txtDoctor->ListCount(), 3);
    EXPECT_EQ(f.txtDoctor->List(0), "AB - Ann DocAB");
    f.cmdStart_Click();
    ASSERT_FALSE(f.fraSummary->isHidden());
    // Takes the whole entry, as a choice from the list does. The window cuts it down to the
    // identifier and hides the summary, which belonged to the provider before.
    f.txtDoctor->SetText(f.txtDoctor->List(1));
    EXPECT_EQ(f.txtDoctor->Text(), "CD");
    EXPECT_TRUE(f.fraSummary->isHidden());
    short ascii = 'a';
    f.txtDoctor_KeyPress(ascii);
    // The typed letter is changed in place through the reference.
    EXPECT_EQ(ascii, 'A');

    // Close keeps the window loaded as it was.
    f.cmdStart_Click();
    f.txtDoctor->SetText(QStringLiteral("AB"));
    f.cmdStart_Click();
    f.cmdClose_Click();
    EXPECT_TRUE(IsLoaded<FrmCheckHealth>());
    EXPECT_FALSE(f.isVisible());
    // Closing hides the summary frame but leaves the provider and the grid's rows, so the last
    // result can still be read below.
    EXPECT_TRUE(f.fraSummary->isHidden());
    EXPECT_EQ(f.txtDoctor->Text(), "AB");
    EXPECT_EQ(summary(f), (QStringList{"AB|1|1234567890"}));
}

TEST_F(ObecTest, TheBooksFirstHeadingNamesTheProvider)
{
    struct Case {
        const char* heading;
        const char* ids;
    };
    // The identifier has to stand whole and in brackets: "Ann Lane JS" and "(J)" give nothing, and
    // "J S" is not taken for JS. The result does not follow the heading, where JS comes before AB.
    const Case cases[] = {
        {"Ann Lane (JS)", "JS"},
        {"Ann Lane (JS) and Bo Wu (AB)", "AB, JS"},
        {"Ann Lane JS", ""},
        {"(J)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProvidersInHeading(QString::fromLatin1(c.heading), {"AB", "J S", "JS"}), c.ids) << c.heading;
}

TEST_F(ObecTest, WithTheEdtMethodTheRequestGoesThroughTheValidationMenu)
{
    edtSetup();
    logon(QStringLiteral("AB"), QStringLiteral("abuser"));
    addPatient(1, QStringLiteral("1234567890"), QStringLiteral("AB"));
    book(1, QStringLiteral("AB"), 1, 540);
    // Has to be set before ready() creates the window, whose method box is filled from it.
    gSubmitMethod = 0;
    // The host's side is laid down before the start, in the order of the call: log on, take the
    // file from the validation menu, log out.
    hostLogsOn("abuser");
    hostValidationTakes(QStringLiteral("OBECA.txt"));
    hostLogsOut();
    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    f.cmdStart_Click();
    expectScriptDone();
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"OBECA.txt"}));
    // Dated with the appointment day, not today.
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|1|OBECA.txt|2024-03-16"}));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "The file was submitted successfully.");
    // The window is back on its main frame, and the session form is gone; left loaded, it would
    // make the next session be refused.
    EXPECT_TRUE(f.fraEDT.isHidden());
    EXPECT_FALSE(f.fraMain.isHidden());
    EXPECT_FALSE(IsLoaded<frmEDT>());
}

TEST_F(ObecTest, ARunningSessionRefusesTheUploadAndKeepsItsLine)
{
    edtSetup();
    logon(QStringLiteral("AB"), QStringLiteral("abuser"));
    addPatient(1, QStringLiteral("1234567890"), QStringLiteral("AB"));
    book(1, QStringLiteral("AB"), 1, 540);
    gSubmitMethod = 0;
    // The modem synchronisation, say, holds the line.
    frmEDT& other = FormInstance<frmEDT>();
    // The port is really opened, so that the checks below can tell whether the refused upload
    // closed a line it does not own.
    other.SaxComm1.setPortNumber(3);
    other.SaxComm1.setSettings(QStringLiteral("57600,n,8,1"));
    other.SaxComm1.setPortOpen(true);
    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("A modem session is already running. Please wait until "
                                                              "it has finished and try again.")});
    EXPECT_TRUE(modem->received().isEmpty()) << "nothing dialled";
    // The preparation comes before the upload, so the refusal leaves a finished batch without a
    // sending date.
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|1|OBECA.txt|-"})) << "the request waits, unsent";
    // The refused upload must not unload the session form it found, since that would end the other
    // session.
    ASSERT_TRUE(IsLoaded<frmEDT>());
    EXPECT_TRUE(other.SaxComm1.portOpen());
    EXPECT_TRUE(f.cmdStart->isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());
    EXPECT_FALSE(f.fraMain.isHidden());
}

TEST_F(ObecTest, AnUnattendedUploadTellsNothingAndHangsUpAfterAFailedDial)
{
    edtSetup();
    logon(QStringLiteral("AB"), QStringLiteral("abuser"));
    addPatient(1, QStringLiteral("1234567890"));
    book(1, QStringLiteral("AB"), 1, 540);
    gSubmitMethod = 0;
    // The dial fails with BUSY after half a second, before any log-on.
    modem->answers(QStringLiteral("5551234"), "BUSY\r\n", 500);
    FrmCheckHealth& f = ready(QStringLiteral("AB"));
    gAutoOBEC = true;
    f.cmdStart_Click();
    gAutoOBEC = false;
    expectScriptDone();
    EXPECT_TRUE(dialogs->asked().empty());
    // The line is hung up although no connection came about, and no message tells of it, so the
    // log is where it shows.
    EXPECT_TRUE(edtLog().contains(QStringLiteral("*** Hangup")));
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|1|OBECA.txt|-"}));
    // The request file stays, and its batch row keeps the dash of an unsent batch.
    EXPECT_TRUE(requestExists());
}

TEST_F(ObecTest, TheAfternoonRunValidatesTheListedProvidersForTomorrow)
{
    SaveSetting(gAppName, QStringLiteral("Options"), QStringLiteral("AutoOBEC"), QStringLiteral("1"));
    // ZZ has no doctor record; the run below passes over it and takes AB and CD.
    SaveSetting(gAppName, QStringLiteral("Options"), QStringLiteral("OBECDoc"), QStringLiteral("AB,ZZ,CD"));
    addPatient(1, QStringLiteral("1234567890"));
    book(1, QStringLiteral("AB"), 1, 540);
    book(2, QStringLiteral("CD"), 1, 600);
    // One minute before half past three on the day before kDay, so that tomorrow is the day booked
    // above.
    clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(15, 29)));
    MainTimers timers;
    // Keeps this timer from firing while the clock is moved on.
    timers.tmrHCV.setEnabled(false);
    InstallValidationWindow(&timers);
    struct Run {
        QString doctor, date;
        QDateTime at;
    };
    std::vector<Run> runs;
    // InstallValidationWindow has set the handler by now. It is copied before being replaced, so
    // the wrapper can note each run and pass it on; calling the member itself would go round in
    // circles.
    const auto run = timers.onRunValidation;
    timers.onRunValidation = [&](const QString& doctor, const QString& date) {
        runs.push_back({doctor, date, Now()});
        run(doctor, date);
    };

    // Another modem session holds the line: the run waits.
    FormInstance<frmEDT>();
    // The clock goes to 15:31, past half past three, but the loaded frmEDT holds the run back.
    clock().advance(2 * 60000);
    EXPECT_TRUE(runs.empty());
    UnloadForm<frmEDT>();

    // At 15:32 the line is free and the run is made up for; the hold does not cost the day its
    // validation.
    clock().advance(60000);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].doctor, "AB");
    EXPECT_EQ(runs[1].doctor, "CD");
    EXPECT_EQ(runs[0].date, DateText(kDay));
    // The second provider starts five seconds after the first, within the same minute's advance.
    const qint64 apart = runs[0].at.msecsTo(runs[1].at);
    EXPECT_GE(apart, 5000);
    EXPECT_LT(apart, 6000);
    // Both rows are unsent, because SetUp chose to prepare only.
    EXPECT_EQ(batchRows(), (QStringList{"20240316AB|1|OBECA.txt|-", "20240316CD|1|OBECA.txt|-"}));
    EXPECT_TRUE(dialogs->asked().empty());
    // The flag is off again after the run, so that a start by hand tells its messages.
    EXPECT_FALSE(gAutoOBEC);
    // The window stays up: it counts as visible for the next tick.
    EXPECT_TRUE(timers.onValidationWindowVisible());
}

}  // namespace
