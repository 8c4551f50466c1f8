// The swipe window over a fresh template: a card read and matched to the
// patients, the questions about possible matches, the updates and their
// notes, the hand-offs and the document print row.
#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "core/WindowLook.h"
#include "core/controls/Twips.h"
#include "core/modFiles.h"
#include "patients/swipe/SwipeMatching.h"
#include "patients/swipe/frmSwipe.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/patients/PatientsFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

namespace {

using Box = frmPatients::Box;

// Both numbers pass the mod 10 check: for 1234567897, doubling every other digit from the first
// and adding up the digits gives 43, and the final 7 makes 50. The refusal tests use 1234567890,
// whose sum stays at 43. A replacement number must keep this property or cards built from it are
// refused before any matching.
const QString kSwipedNumber = QStringLiteral("1234567897");
const QString kOtherNumber = QStringLiteral("9876543217");

// Builds the text of one card, with a default for each part so that a test names just what it
// varies. The expiry is year then month, so 3012 is stored as 2030/12/01, and sex 1 is stored as
// M. After the second caret nothing separates the parts, so an override must keep the length of
// its default or the later parts shift.
QString swipeText(const QString& number = kSwipedNumber, const QString& name = QStringLiteral("SMITH/JOHN"),
                 const QString& expiry = QStringLiteral("3012"), const QString& dob = QStringLiteral("19800215"),
                 const QString& version = QStringLiteral("AB"), const QString& sex = QStringLiteral("1"))
{
    // With the defaults the result is
    // %B6100541234567897^SMITH/JOHN^3012799119800215ABsmith23011501?, in which 1 is the sex,
    // 19800215 the birth date and AB the version code.
    return QStringLiteral("%B610054") + number + QLatin1Char('^') + name + QLatin1Char('^') + expiry +
           QStringLiteral("799") + sex + dob + version + QStringLiteral("smith230115") + QStringLiteral("01?");
}

// Holds what the swipe tests share: it saves and restores the static hand-off handlers, opens the
// window with its loading tick already run, and reads single patient columns back from the
// database.
class SwipeWindowTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // With this flag set, an accepted card sends a validation request. It starts off so that a
        // test has to ask for that traffic.
        gTcpFlags[1] = false;
        // The handlers are static members of frmSwipe and so outlive each fixture object. The
        // current ones are kept here for TearDown to put back.
        openClaim = frmSwipe::onOpenClaimForCard;
        openAppointment = frmSwipe::onOpenAppointmentForCard;
    }
    // Undoes the global changes before the base fixture is torn down, so that no handler set by
    // one test can be called in the next.
    void TearDown() override
    {
        // The handlers set by recordHandOffs capture this fixture, so they must be gone before it
        // is destroyed.
        frmSwipe::onOpenClaimForCard = openClaim;
        frmSwipe::onOpenAppointmentForCard = openAppointment;
        // The request handler of the validation test captures a vector local to that test, which
        // no longer exists at this point.
        onWriteHCVRequest = nullptr;
        gTcpFlags[1] = false;
        PatientsTest::TearDown();
    }

    std::function<void(const SwipedCard&)> openClaim;
    std::function<void(const SwipedCard&)> openAppointment;

    // Shows the shared window instance and moves the test clock past its loading timer. Without
    // that step the pending tick would still be outstanding when a card is processed, and the
    // checks on Timer1 would not tell the two apart.
    frmSwipe& swipe()
    {
        frmSwipe& f = FormInstance<frmSwipe>();
        f.Show();
        clock().advance(400);  // the tick after loading
        return f;
    }
    // The hand-offs of windows not built here, recorded.
    void recordHandOffs()
    {
        // Each card is copied into the vector at the moment of the hand-off, so a test can still
        // examine it after the window has reset its own card.
        frmSwipe::onOpenClaimForCard = [this](const SwipedCard& card) { claims.push_back(card); };
        frmSwipe::onOpenAppointmentForCard = [this](const SwipedCard& card) { appointments.push_back(card); };
    }
    // Reads one column of one patient as text. The column name goes into the SQL as it stands. Use
    // dateOf where a null has to be told from a value.
    static QString row(const QString& column, long id)
    {
        return PatientsTest::column(QStringLiteral("Select %1 From patients Where PatientID=%2").arg(column).arg(id))
            .value(0);
    }
    // Reads a date column in a fixed format that does not depend on regional settings. A null
    // comes back as the word null, so an expectation can tell a cleared date from a stored one.
    static QString dateOf(const QString& column, long id)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select %1 From patients Where PatientID=%2").arg(column).arg(id),
                                         dao::dbOpenSnapshot);
        return rs->Fields(0).isNull() ? QStringLiteral("null")
                                      : rs->Fields(0).toDate().toString(QStringLiteral("yyyy/MM/dd"));
    }
    static QString today() { return Today().toString(QStringLiteral("yyyy/MM/dd")); }

    std::vector<SwipedCard> claims;
    std::vector<SwipedCard> appointments;
};

// Goes through three ways a text is refused, which differ in what the user is told, and then
// checks that a refusal and a good card can follow each other in either order without traces of
// the earlier one.
TEST_F(SwipeWindowTest, TextsThatAreNoHealthCardShowTheRefusal)
{
    frmSwipe& f = swipe();
    // A text that begins with a semicolon instead of %B is refused by the frame alone: no message
    // box is raised, and the focus moves to Close.
    f.ProcessSwipe(QStringLiteral(";610054") + kSwipedNumber + QStringLiteral("=3012?"));
    EXPECT_TRUE(f.fraWrongCard.isVisible());
    EXPECT_FALSE(f.fraOHIPCard.isVisible());
    EXPECT_EQ(f.focusWidget(), &f.cmdClose);
    EXPECT_TRUE(dialogs->asked().empty());

    f.ProcessSwipe(swipeText(QStringLiteral("1234567890")));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Invalid Health Card Number 1234567890"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));

    // This text starts properly and its number passes the check, but it ends after the name, so
    // the message concerns the card and not the number.
    f.ProcessSwipe(QStringLiteral("%B610054") + kSwipedNumber + QStringLiteral("^SMITH/JOHN"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Invalid Card"));
    // Timer1 moves the focus to a button once a card is shown. After a refusal there is no such
    // button, so it must not be running.
    EXPECT_FALSE(f.Timer1.isEnabled());

    // A card read after a refusal is not left behind it.
    f.ProcessSwipe(swipeText());
    EXPECT_TRUE(f.fraOHIPCard.isVisible());
    EXPECT_FALSE(f.fraWrongCard.isVisible());

    // A refusal after a card leaves nothing of it to hand on.
    EXPECT_TRUE(f.cmdAddPatient.isVisible());
    f.ProcessSwipe(swipeText(QStringLiteral("1234567890")));
    EXPECT_TRUE(f.fraWrongCard.isVisible());
    EXPECT_FALSE(f.cmdAddPatient.isVisible());
    EXPECT_FALSE(f.lblExisting.isVisible());
    // The buttons hand on f.card, so hiding them is not enough: the card itself must be emptied
    // too.
    EXPECT_TRUE(f.card.HealthNum.isEmpty());
}

// Follows a card whose number is already stored through two reads: the first finds one difference,
// the second three, and the note must list what was changed.
TEST_F(SwipeWindowTest, AStoredPatientIsBroughtUpToDateAndReported)
{
    // Compared with the default card just the version code differs: AA against AB. The expiry has
    // another day but the same month, and the birth date is equal.
    addPatient(7, "John", "Smith",
               QStringLiteral("HealthNum='%1';VersionCode='AA';ExpYear=#2030/12/25#;DOB=#1980/02/15#;Sex='M'")
                   .arg(kSwipedNumber));
    // AppTime counts minutes from midnight, so 570 is 9 * 60 + 30, or 9:30 am. The doctor's
    // trailing space must not reach the label, which ends in "AB." below.
    exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, AppDate, AppTime) "
                        "Values (1, 'AB ', 7, DateValue('%1'), 570)").arg(today()));
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    EXPECT_EQ(f.card.PatientID, 7);
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("Version code updated. (ID: 7)"));
    EXPECT_EQ(f.lblApp.text(), QStringLiteral("Has an appointment for today at  9:30 am with AB."));
    EXPECT_EQ(row("VersionCode", 7), QStringLiteral("AB"));
    EXPECT_EQ(dateOf("ExpYear", 7), QStringLiteral("2030/12/25"));  // same month: kept
    EXPECT_TRUE(f.cmdShowPatient.isVisible());
    EXPECT_FALSE(f.cmdAddPatient.isVisible());
    EXPECT_FALSE(f.cmdAddSave.isVisible());
    EXPECT_TRUE(f.cmdAddClaim.isVisible());
    // The appointment details take the card: their button shows.
    EXPECT_TRUE(f.cmdAddAppt.isVisible());
    EXPECT_TRUE(f.fraOHIPCard.isVisible());
    EXPECT_EQ(f.txtName.text(), QStringLiteral("John  Smith"));
    EXPECT_EQ(f.txtExpiryDate.text().left(4), QStringLiteral("2030"));
    // The age depends on the day the test runs, so no exact text is expected.
    EXPECT_FALSE(f.lblAge.text().isEmpty());
    EXPECT_TRUE(dialogs->asked().empty());

    // 400 ms later the focus is on Show Patient.
    clock().advance(400);
    EXPECT_FALSE(f.Timer1.isEnabled());

    // Again, with version and expiry month changed and no birth date stored.
    exec(QStringLiteral("Update patients Set VersionCode='ZZ', ExpYear=#2029/01/01#, DOB=Null Where PatientID=7"));
    f.ProcessSwipe(swipeText());
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("Version code, Expity Date, Date of birth updated. (ID: 7)"));
    // A card carries no day of expiry, so once the month differs the first of the card's month is
    // stored. The earlier read kept the 25th because the month was equal.
    EXPECT_EQ(dateOf("ExpYear", 7), QStringLiteral("2030/12/01"));
    // Filling in a missing birth date is mentioned in the note, whereas replacing a different one
    // is silent, as the next test shows.
    EXPECT_EQ(dateOf("DOB", 7), QStringLiteral("1980/02/15"));
}

// Covers the changes that leave the note at its plain wording: names, sex and a birth date that
// was already stored. Version and expiry equal the card's in each case, so nothing else can add to
// the note.
TEST_F(SwipeWindowTest, SilentUpdatesFollowTheCardAndTheNameSwitch)
{
    struct Case {
        bool keepNames;
        const char* cardName;
        const char* fname;
        const char* lname;
    } cases[] = {
        {false, "SMITH/JOHN PAUL", "John Paul", "Smith"},
        {true, "SMITH/JOHN PAUL", "Jon", "SMYTHE"},
        {false, "SMITHJOHN", "Jon", "SMYTHE"},  // a name that cannot be split changes no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cardName);
        // Each case starts from the same stored row under the same ID, so the changes made by the
        // case before have to go first.
        exec(QStringLiteral("Delete From patients"));
        addPatient(3, "Jon", "SMYTHE",
                   QStringLiteral("HealthNum='%1';VersionCode='AB';ExpYear=#2030/12/01#;DOB=#1970/01/01#;Sex='F'")
                       .arg(kSwipedNumber));
        // When set, this option keeps the stored names even if the card's name can be split. Birth
        // date and sex are still taken from the card.
        gOptions[20] = c.keepNames;
        frmSwipe& f = swipe();
        f.ProcessSwipe(swipeText(kSwipedNumber, QString::fromLatin1(c.cardName)));
        EXPECT_EQ(row("FName", 3), QString::fromLatin1(c.fname));
        EXPECT_EQ(row("LName", 3), QString::fromLatin1(c.lname));
        EXPECT_EQ(dateOf("DOB", 3), QStringLiteral("1980/02/15"));  // replaced without a note
        EXPECT_EQ(row("Sex", 3), QStringLiteral("M"));
        EXPECT_EQ(f.lblExisting.text(), QStringLiteral("This patient is already in the database. (ID: 3)"));
        f.cmdClose_Click();
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// An impossible birth date must not stop the read: the stored date stays, the other parts are
// saved, and the user gets one message quoting the date instead of an error report.
TEST_F(SwipeWindowTest, ABirthDateThatIsNoDateIsSkippedAndTheCardStillShows)
{
    addPatient(4, "John", "Smith", QStringLiteral("HealthNum='%1';VersionCode='AA';DOB=#1980/02/15#").arg(kSwipedNumber));
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("SMITH/JOHN"), QStringLiteral("3012"), QStringLiteral("00000000")));
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(dateOf("DOB", 4), QStringLiteral("1980/02/15"));
    EXPECT_EQ(row("VersionCode", 4), QStringLiteral("AB"));  // the rest of the card is taken
    EXPECT_TRUE(f.fraOHIPCard.isVisible());
    EXPECT_EQ(f.txtDOB.text(), QStringLiteral("0000/00/00"));
    EXPECT_EQ(f.lblAge.text(), QStringLiteral("?"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("0000/00/00"))) << dialogs->last().text.toStdString();
}

// Checks the order and the outcome of the questions asked when no stored number equals the card's:
// No moves on to the next candidate, Yes adopts the row, and Cancel ends the search.
TEST_F(SwipeWindowTest, CandidatesWithoutANumberAreOfferedInTurn)
{
    // Crossed names qualify in the first search only with an empty number.
    addPatient(1, "Smith", "John", QStringLiteral("HealthNum=''"));
    // Both names begin with the card's names and the birth date agrees, so this row qualifies even
    // though neither name is equal.
    addPatient(2, "Johnny", "Smithers", QStringLiteral("HealthNum=Null;DOB=#1980/02/15#"));
    // Has exactly the card's name but another health number, so it belongs to someone else and
    // must not be offered.
    addPatient(3, "John", "Smith", QStringLiteral("HealthNum='%1'").arg(kOtherNumber));
    frmSwipe& f = swipe();

    // No to the crossed row, then the second search offers the one without a number.
    dialogs->answer(vbNo).answer(vbYes);
    f.ProcessSwipe(swipeText());
    ASSERT_EQ(dialogs->asked().size(), 2u);
    const AskedDialog& first = dialogs->asked()[0];
    EXPECT_EQ(first.title, QStringLiteral("Possible Existing Patient"));
    EXPECT_EQ(first.buttons(), int(vbYesNoCancel));
    // The second button, No, is the default, so pressing Enter without reading does not merge the
    // card into another patient.
    EXPECT_EQ(first.flags & vbDefaultButton2, int(vbDefaultButton2));
    EXPECT_TRUE(first.text.contains(QStringLiteral("[John Smith]\r\n[Smith John]"))) << first.text.toStdString();
    EXPECT_TRUE(dialogs->asked()[1].text.contains(QStringLiteral("[Johnny Smithers]")));
    EXPECT_EQ(f.card.PatientID, 2);
    // Yes writes the card's number, names and expiry to the row, so Johnny Smithers becomes John
    // Smith.
    EXPECT_EQ(row("HealthNum", 2), kSwipedNumber);
    EXPECT_EQ(row("FName", 2), QStringLiteral("John"));
    EXPECT_EQ(row("LName", 2), QStringLiteral("Smith"));
    EXPECT_EQ(dateOf("ExpYear", 2), QStringLiteral("2030/12/01"));
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("This patient is already in the database. (ID: 2)"));

    // Cancel makes the card a new patient at once.
    dialogs->clear();
    dialogs->answer(vbCancel);
    f.cmdClose_Click();
    f.Show();
    // Nine ones and a 6 give 14 + 6 = 20, so the number passes the check. It is stored nowhere,
    // which forces a search by name again. Row 2 now has a number, so row 1 is the one left to
    // offer.
    f.ProcessSwipe(swipeText(QStringLiteral("1111111111").left(9) + QStringLiteral("6")));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(f.card.PatientID, 0);
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("New patient (not in database)."));
    EXPECT_TRUE(f.cmdAddPatient.isVisible());
    EXPECT_FALSE(f.cmdShowPatient.isVisible());
    // Cancel must leave the offered row as it was, still without a number.
    EXPECT_EQ(row("HealthNum", 1), QString());
}

// Each row is placed so that one wrong reading of a card name would find it and raise a question.
// The test passes by nothing being asked.
TEST_F(SwipeWindowTest, CardNamesMatchLiterallyAndUnsplitNamesAskNothing)
{
    // As a pattern, SM?TH would match Smxth, since a question mark there stands for one character.
    addPatient(1, "John", "Smxth", QStringLiteral("HealthNum=''"));
    // Serves two cards: SM[I]TH read as a pattern would match the start of this last name, and the
    // unsplit SMITHJOHN equals it in full.
    addPatient(2, "John", "SMITHJOHN", QStringLiteral("HealthNum=''"));
    frmSwipe& f = swipe();
    // "?" and "[" on the card are letters to look for, not patterns.
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("SM?TH/JOHN")));
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("SM[I]TH/JOHN")));
    // With neither "/" nor "?" there are no given names to search by.
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("SMITHJOHN")));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("New patient (not in database)."));
    EXPECT_EQ(row("FName", 2), QStringLiteral("John"));
}

// A patient not yet stored has no ID to look up, so the appointment is found by the name written
// in it, first name before last and in any case of letters. 840 minutes is 14 * 60, or 2:00 pm.
TEST_F(SwipeWindowTest, ANewPatientsAppointmentIsFoundByTheNameAsBooked)
{
    exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientName, AppDate, AppTime) "
                        "Values (1, 'DR', 'john smith', DateValue('%1'), 840)").arg(today()));
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    EXPECT_EQ(f.lblApp.text(), QStringLiteral("Has an appointment for today at  2:00 pm with DR."));
    f.cmdClose_Click();
    // A second given name on the card does not hide a booking made under the first one.
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("SMITH/JOHN PAUL")));
    EXPECT_EQ(f.lblApp.text(), QStringLiteral("Has an appointment for today at  2:00 pm with DR."));
    // With the last name first, the booked text no longer matches, and the label must not keep the
    // earlier appointment.
    exec(QStringLiteral("Update appointments Set PatientName='Smith, John'"));
    f.ProcessSwipe(swipeText());
    EXPECT_EQ(f.lblApp.text(), QStringLiteral("No appointment for today."));
}

TEST_F(SwipeWindowTest, TheValidationRequestGoesOutOnlyWithTheLocalService)
{
    std::vector<QStringList> requests;
    // The third argument is recorded as text so that one comparison covers all three. An ordinary
    // swipe must leave it false, which gives the empty string.
    onWriteHCVRequest = [&requests](const QString& number, const QString& version, bool force) {
        requests.push_back({number, version, force ? "force" : ""});
    };
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    EXPECT_TRUE(requests.empty());
    gTcpFlags[1] = true;
    f.ProcessSwipe(swipeText());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (QStringList{kSwipedNumber, "AB", ""}));
    // Refused texts send nothing.
    f.ProcessSwipe(swipeText(QStringLiteral("1234567890")));
    EXPECT_EQ(requests.size(), 1u);
    dialogs->clear();
}

// Without the appointments table the read fails partway through. The failure must end in one
// report, with neither the card frame shown nor the focus timer left running.
TEST_F(SwipeWindowTest, ADatabaseFailureIsReportedAndTheCardNotShown)
{
    exec(QStringLiteral("Drop Table appointments"));
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.isEmpty());
    EXPECT_FALSE(f.fraOHIPCard.isVisible());
    EXPECT_FALSE(f.Timer1.isEnabled());
    errors.clear();
}

// Ctrl+Enter in a box holding just "%" makes up a swipe from a stored patient, or from an invented
// person if there is none, and runs it through the usual processing.
TEST_F(SwipeWindowTest, TheSwipeBoxHandsOnEnterAndMakesTestSwipes)
{
    addPatient(5, "Ann", "Li", QStringLiteral("HealthNum='%1';DOB=#1990/05/06#;Sex='F';VersionCode='AB'").arg(kSwipedNumber));
    frmSwipe& f = swipe();
    // Key handling that depends on the focus needs an active window, which a test run does not
    // provide by itself.
    QApplication::setActiveWindow(&f);
    f.txtSwipe.setText(QStringLiteral("%"));
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    QApplication::sendEvent(&f.txtSwipe, &ctrlEnter);
    EXPECT_EQ(f.txtSwipe.text(), QString());
    EXPECT_EQ(f.card.PatientID, 5);
    EXPECT_EQ(f.card.LastName, QStringLiteral("Li"));
    EXPECT_EQ(f.card.Sex, QStringLiteral("F"));
    EXPECT_EQ(f.card.IssueDate, Today().addDays(-1000).toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("This patient is already in the database. (ID: 5)"));

    // With no patient stored, a made-up person, a new patient.
    exec(QStringLiteral("Delete From patients"));
    f.txtSwipe.setText(QStringLiteral("%"));
    QApplication::sendEvent(&f.txtSwipe, &ctrlEnter);
    EXPECT_EQ(f.card.PatientID, 0);
    EXPECT_EQ(f.lblExisting.text(), QStringLiteral("New patient (not in database)."));
    EXPECT_TRUE(f.fraOHIPCard.isVisible());

    // "%" typed on a button starts a new card in the swipe box.
    QKeyEvent percent(QEvent::KeyPress, Qt::Key_Percent, Qt::ShiftModifier, QStringLiteral("%"));
    QApplication::sendEvent(&f.cmdAddPatient, &percent);
    EXPECT_EQ(f.txtSwipe.text(), QStringLiteral("%"));
    // The cursor must stand behind the "%", so that the characters that follow from the reader are
    // added after it and do not replace or precede it.
    EXPECT_EQ(f.txtSwipe.cursorPosition(), 1);
}

// Separates the ways in that begin with a card, which put "%" in the swipe box, from those that
// merely open the window and leave the box empty.
TEST_F(SwipeWindowTest, EveryWayInShowsTheWindow)
{
    StartCardSwipe();
    frmSwipe& f = FormInstance<frmSwipe>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtSwipe.text(), QStringLiteral("%"));
    f.cmdClose_Click();
    EXPECT_FALSE(f.isVisible());

    // Emptied by hand so that the check after the menu action tells what that action put there,
    // not what StartCardSwipe left.
    f.txtSwipe.clear();
    RunMenuAction(13, 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtSwipe.text(), QString());
    f.cmdClose_Click();

    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(6, vbLeftButton, 0, 0, 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtSwipe.text(), QString());
    // A "%" in the main window's focus box starts a card.
    f.cmdClose_Click();
    short ascii = '%';
    w.txtFocus_KeyPress(ascii);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtSwipe.text(), QStringLiteral("%"));
}

TEST_F(SwipeWindowTest, SavePatientAndShowPatientHandTheCardToThePatientForm)
{
    frmSwipe& f = swipe();
    // The apostrophe has to survive the SQL of the search and the change of case to O'Brien. An
    // expiry of 0000 means none, so its box on the patient form must stay empty.
    f.ProcessSwipe(swipeText(kSwipedNumber, QStringLiteral("O'BRIEN/MARY ANN"), QStringLiteral("0000")));
    f.cmdAddPatient_Click();
    frmPatients& p = FormInstance<frmPatients>();
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(p.txtFields[Box::boxHealthNum].Text(), kSwipedNumber);
    EXPECT_EQ(p.txtFields[Box::boxVersionCode].Text(), QStringLiteral("AB"));
    EXPECT_EQ(p.txtFields[Box::boxExpYear].Text(), QString());
    EXPECT_EQ(p.txtFields[Box::boxFName].Text(), QStringLiteral("Mary Ann"));
    EXPECT_EQ(p.txtFields[Box::boxLName].Text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(p.txtFields[Box::boxDOB].Text(), FormatShortDate(QDate(1980, 2, 15)));
    EXPECT_EQ(p.txtFields[Box::boxSex].Text(), QStringLiteral("M"));
    EXPECT_EQ(p.txtFields[Box::boxProvince].Text(), QStringLiteral("ON"));
    EXPECT_EQ(p.cmdOK.text(), frmPatients::kSaveCaption);
    EXPECT_EQ(f.card.HealthNum, QString());  // the window is empty again

    // The values go into an SQL string literal, where a doubled apostrophe stands for one, so the
    // stored name is O'Brien.
    addPatient(8, "Mary", "O''Brien", QStringLiteral("HealthNum='%1'").arg(kOtherNumber));
    f.Show();
    f.ProcessSwipe(swipeText(kOtherNumber, QStringLiteral("O'BRIEN/MARY")));
    f.cmdShowPatient_Click();
    EXPECT_EQ(p.txtFields[Box::boxPatientID].Text(), QStringLiteral("8"));
    EXPECT_EQ(p.txtFields[Box::boxLName].Text(), QStringLiteral("O'Brien"));
    EXPECT_FALSE(f.isVisible());
}

// The claim may be opened only after the patient is saved. A refused save leaves the patient form
// open with the card's data in it, so that the user can complete it.
TEST_F(SwipeWindowTest, SaveAndAddClaimOpensNothingWhenTheSaveIsRefused)
{
    recordHandOffs();
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    EXPECT_TRUE(f.cmdAddSave.isVisible());
    EXPECT_TRUE(f.cmdAddAppt.isVisible());
    clock().advance(400);

    // The card leaves the referring doctor empty; with empty boxes to be
    // warned of, the question answered No refuses the save.
    gOptions[21] = true;
    dialogs->answer(vbNo);
    f.cmdAddSave_Click();
    frmPatients& p = FormInstance<frmPatients>();
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("The following fields were left empty")));
    EXPECT_TRUE(claims.empty());
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.txtFields[Box::boxHealthNum].Text(), kSwipedNumber);
    EXPECT_FALSE(f.isVisible());

    // Saved: claim entry takes the card, and both windows go.
    f.Show();
    f.ProcessSwipe(swipeText());
    dialogs->answer(vbYes);
    f.cmdAddSave_Click();
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].HealthNum, kSwipedNumber);
    // The card was read as a new patient with ID 0, so the ID given by the save must be put into
    // it before the hand-off, or the claim would belong to no patient.
    EXPECT_EQ(claims[0].PatientID, p.lLastPatID);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(f.isVisible());
}

TEST_F(SwipeWindowTest, AddClaimAndAddApptHandOnTheStoredPatient)
{
    recordHandOffs();
    addPatient(9, "John", "Smith", QStringLiteral("HealthNum='%1';VersionCode='AB'").arg(kSwipedNumber));
    frmSwipe& f = swipe();
    f.ProcessSwipe(swipeText());
    EXPECT_TRUE(f.cmdAddClaim.isVisible());
    f.cmdAddClaim_Click();
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].PatientID, 9);
    EXPECT_FALSE(f.isVisible());

    f.Show();
    f.ProcessSwipe(swipeText());
    f.cmdAddAppt_Click();
    ASSERT_EQ(appointments.size(), 1u);
    EXPECT_EQ(appointments[0].PatientID, 9);
    EXPECT_EQ(appointments[0].FirstName, QStringLiteral("John"));
    EXPECT_FALSE(f.cmdAddClaim.isVisible());  // reset
}

// Documents and printers are remembered as numbered pairs, PLDoc1 with PLPrinter1 and so on. The
// settings are written before the window opens because it fills its list from them.
TEST_F(SwipeWindowTest, PrintRowRemembersDocumentsAndEscapeDoesNotPrint)
{
    setOption(QStringLiteral("EnablePLPrint"), QStringLiteral("1"));
    SaveSetting(AppName(), QStringLiteral("PLPrint"), QStringLiteral("PLDoc1"), QStringLiteral("/docs/a.docx"));
    SaveSetting(AppName(), QStringLiteral("PLPrint"), QStringLiteral("PLPrinter1"), QStringLiteral("Front"));
    addPatient(9, "John", "Smith", QStringLiteral("HealthNum='%1';VersionCode='AB'").arg(kSwipedNumber));
    frmSwipe& f = swipe();
    // Heights are laid out in whole pixels.
    EXPECT_NEAR(f.Height(), frmSwipe::kNormalHeight, kTwipsPerPixel);
    EXPECT_EQ(items(f.txtDoc), QStringList{"/docs/a.docx"});
    f.ProcessSwipe(swipeText());
    EXPECT_TRUE(f.cmdPLPrint.isVisible());
    EXPECT_NEAR(f.Height(), frmSwipe::kPrintRowHeight, kTwipsPerPixel);

    // A remembered document brings its printer.
    f.txtDoc.SetText(QStringLiteral("/docs/a.docx"));
    EXPECT_EQ(f.txtPrinter.Text(), QStringLiteral("Front"));

    // Escape is no print.
    QApplication::setActiveWindow(&f);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &escape);
    // An attempt to print would bring up a message, as the missing document does below, so the
    // absence of any dialog shows that nothing was tried.
    EXPECT_TRUE(dialogs->asked().empty());

    f.txtDoc.SetText(QString());
    f.cmdPLPrint_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Please specify a document to print."));

    // A new document that cannot be opened is still remembered, under the next number.
    f.txtDoc.SetText(path(QStringLiteral("missing.docx")));
    f.txtPrinter.SetText(QStringLiteral("Back"));
    f.cmdPLPrint_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Failed to open specified file."));
    // Number 1 is taken, so the new pair goes under 2. The printer is also kept on its own under
    // Options.
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("PLPrint"), QStringLiteral("PLDoc2")), path(QStringLiteral("missing.docx")));
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("PLPrint"), QStringLiteral("PLPrinter2")), QStringLiteral("Back"));
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintPrinter")), QStringLiteral("Back"));
    EXPECT_EQ(items(f.txtDoc).size(), 2);

    // The document dialog starts below the program folder.
    dialogs->answerCancel();
    f.cmdDocMenu_Click();
    EXPECT_EQ(dialogs->last().kind, QStringLiteral("open"));
    EXPECT_EQ(f.txtDoc.Text(), path(QStringLiteral("missing.docx")));
    EXPECT_TRUE(frmSwipe::DocumentFolder().startsWith(GetAppPath()));
    errors.clear();
}

TEST_F(SwipeWindowTest, TheDocumentDialogStartsInAFolderThatExists)
{
    // Without the records program's forms folder, a folder path the dialog
    // cannot enter shows the working folder with its last name as a file name.
    QDir().mkpath(path(QStringLiteral("letters")));
    struct Case {
        const char* name;
        bool formsFolder;
        QString document;
        QString starts;
    };
    // The forms folder comes first when it exists. Otherwise the folder of the chosen document is
    // used, provided it exists, and the home folder is the last resort. A bare file name has no
    // folder to offer and so also leads to the home folder.
    const Case cases[] = {
        {"the forms folder", true, path(QStringLiteral("letters/referral.odt")), frmSwipe::DocumentFolder()},
        {"beside the document chosen", false, path(QStringLiteral("letters/referral.odt")), path(QStringLiteral("letters"))},
        {"no document chosen", false, QString(), QDir::homePath()},
        {"a document of no folder", false, path(QStringLiteral("gone/referral.odt")), QDir::homePath()},
        {"a document named without its folder", false, QStringLiteral("referral.odt"), QDir::homePath()},
    };
    frmSwipe& f = swipe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made or removed for each case, because the first case creates it and would
        // otherwise decide the result of all the later ones.
        if (c.formsFolder)
            ASSERT_TRUE(QDir().mkpath(frmSwipe::DocumentFolder()));
        else
            QDir(frmSwipe::DocumentFolder()).removeRecursively();
        f.txtDoc.SetText(c.document);
        dialogs->answerCancel();
        f.cmdDocMenu_Click();
        ASSERT_EQ(dialogs->last().kind, QStringLiteral("open"));
        // Both paths are cleaned first, so that a trailing or doubled separator does not count as
        // a difference.
        EXPECT_EQ(QDir::cleanPath(dialogs->last().folder).toStdString(), QDir::cleanPath(c.starts).toStdString());
        EXPECT_EQ(f.txtDoc.Text(), c.document) << "a cancel keeps the document";
    }
}

}  // namespace
