// The day sheet, the billing and information lists and the rejected-card list
// on the recording printer: one job per provider and date, the rows and
// their cells, and a failure half-way.
#include "appointments/book/AppPrintRules.h"
#include "appointments/book/AppPrints.h"
#include "core/controls/VbColor.h"
#include "tests/appointments/AppPrintFixture.h"
#include "tests/support/FailingPrinterDC.h"

#include <gtest/gtest.h>

namespace {

// Prints against rows put in the test database and reads back what the recording printer captured:
// documents, their texts, positions, fonts and colours. Every test follows the same order: add
// patients and appointments, adjust the global settings, call a print routine, then look at
// documents(), dialogs and errors. The recorder, dialogs and error list pile up across calls, so a
// test that prints more than once clears the recorder before it indexes documents() again. The
// second fixture class reuses the helpers of the first for the rejected-card list, which picks its
// printer in a different way from the other three prints.
const QDate kDay2 = kSheetDay.addDays(1);

class AppPrintsTest : public AppPrintTest {
protected:
    // Times are minutes since midnight, so 540 prints as 9:00 am. The date, length, status and
    // slot type keep the defaults of AppRow; a test that needs others sets them on the returned
    // row before adding it. A patient of 0 stands for a booking without a patient record.
    static AppRow app(long id, const QString& doctor, long time, QVariant patient = 0, QVariant name = QVariant())
    {
        AppRow r;
        r.id = id;
        r.doctor = doctor;
        r.time = qlonglong(time);
        r.patientID = patient;
        r.name = name;
        return r;
    }
    void printDay(const QString& docs = QStringLiteral("A1"), long from = 0, long to = 1440, QDate start = kSheetDay,
                  QDate end = kSheetDay)
    {
        // The print routines rewrite the provider list they are given, so they get a copy and the
        // caller's string stays as it was.
        QString d = docs;
        PrintAppointments(d, start.toString(QStringLiteral("yyyy/M/d")), end.toString(QStringLiteral("yyyy/M/d")), from,
                          to);
    }
};

// --- jobs -------------------------------------------------------------------------------

TEST_F(AppPrintsTest, OneJobPerProviderAndDateWithAppointmentsTheFirstProvidersDaysFirst)
{
    // B2 is added before A1, so the expected order of jobs can only come from the provider list
    // handed to the print, not from the order of the rows.
    addAppointment(app(1, "B2", 600));
    addAppointment(app(2, "A1", 540));
    AppRow later = app(3, "A1", 540);
    later.date = kDay2;
    addAppointment(later);
    AppRow b2later = app(4, "B2", 700);
    b2later.date = kDay2;
    addAppointment(b2later);
    addAppointment(app(5, "C3", 540));  // not asked for

    for (auto print : {&PrintAppointments, &PrintAppointmentsBilling, &PrintAppointmentsInformation}) {
        recorder->clear();
        // Set afresh in each pass because the call changes it: the list comes back with a comma
        // after the last provider.
        QString docs = QStringLiteral("A1, B2");
        print(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/18"), 0, 1440);
        EXPECT_EQ(docs, QStringLiteral("A1, B2,"));
        // Two providers times two days, each with one appointment, give four jobs. C3 has an
        // appointment on the first day but adds no job.
        ASSERT_EQ(documents().size(), 4u);
        QStringList titles;
        for (const RecordedDocument& d : documents()) {
            EXPECT_TRUE(d.ended && !d.aborted);
            // value(0) gives an empty string when no heading is found, so a missing heading shows
            // up in the comparison of titles instead of reading past the list.
            titles << texts(d).filter(QStringLiteral("Appointments for ")).value(0);
            EXPECT_TRUE(texts(d).contains(QStringLiteral("1 appointment(s)."))) << texts(d).join('|').toStdString();
        }
        EXPECT_EQ(titles, QStringList({"Appointments for FirstA1 Last (A1) on Wednesday, January 17, 2024",
                                       "Appointments for FirstA1 Last (A1) on Thursday, January 18, 2024",
                                       "Appointments for FirstB2 Last (B2) on Wednesday, January 17, 2024",
                                       "Appointments for FirstB2 Last (B2) on Thursday, January 18, 2024"}));
        EXPECT_FALSE(IsLoaded<frmWorking>());
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(AppPrintsTest, StartAndEndTimesAreInclusiveAndNothingFoundGivesOnlyTheMessage)
{
    // Pairs of minutes on either side of the limits 480 and 600. The minute also serves as the ID
    // here, which keeps clear of the IDs 1 and 2 used for the first and last minute of the day.
    for (long t : {479L, 480L, 600L, 601L})
        addAppointment(app(t, "A1", t));
    addAppointment(app(1, "A1", 0));
    addAppointment(app(2, "A1", 1439));
    // The first case keeps 480 and 600 but drops 479 and 601, the second takes the whole day, and
    // the third is a range of a single minute. Hours below ten are padded with a blank, hence "
    // 8:00 am".
    const struct {
        long from, to;
        QStringList times;
    } cases[] = {
        {480, 600, {" 8:00 am", "10:00 am"}},
        {0, 1440, {"12:00 am", " 7:59 am", " 8:00 am", "10:00 am", "10:01 am", "11:59 pm"}},
        {1439, 1439, {"11:59 pm"}},
    };
    for (const auto& c : cases) {
        recorder->clear();
        printDay(QStringLiteral("A1"), c.from, c.to);
        ASSERT_EQ(documents().size(), 1u);
        QStringList times;
        // Only the time cells end in these suffixes, so they pick one text per row in printed
        // order.
        for (const QString& t : texts(documents()[0]))
            if (t.endsWith(QStringLiteral(" am")) || t.endsWith(QStringLiteral(" pm")))
                times << t;
        EXPECT_EQ(times, c.times) << c.from << "-" << c.to;
    }
    EXPECT_TRUE(dialogs->asked().empty());

    recorder->clear();
    for (auto print : {&PrintAppointments, &PrintAppointmentsBilling, &PrintAppointmentsInformation}) {
        QString docs = QStringLiteral("A1,B2");
        // The range 602 to 1438 falls in the gap between the appointments at 601 and 1439, so A1
        // has rows that day but none that match, and B2 has none at all.
        print(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 602, 1438);
        // A start after the end finds nothing either.
        docs = QStringLiteral("A1");
        print(docs, QStringLiteral("2024/1/18"), QStringLiteral("2024/1/17"), 0, 1440);
    }
    EXPECT_TRUE(documents().empty());
    // Three prints with two calls each give six messages: one per call, not one per provider,
    // although the first call names two providers.
    ASSERT_EQ(dialogs->asked().size(), 6u);
    QStringList titles;
    for (const AskedDialog& d : dialogs->asked()) {
        EXPECT_EQ(d.text, QStringLiteral("No appointments to print."));
        EXPECT_EQ(d.icon(), vbExclamation);
        titles << d.title;
    }
    EXPECT_EQ(titles, QStringList({"Print Appointments", "Print Appointments", "Print appointments",
                                   "Print appointments", "Print appointments", "Print appointments"}));
}

// --- the day sheet ----------------------------------------------------------------------

TEST_F(AppPrintsTest, ABlockingRowPrintsTimeAndLengthAndItsNotesCentredInItalicsAndIsNotCounted)
{
    addPatient(7, "Ann", "Roe");
    AppRow blocked = app(1, "A1", 720);
    // Slot type 2 makes this a blocking row. The appointment at 540 is there so that the count
    // line can show one counted row out of two.
    blocked.slotType = 2;
    blocked.length = 60;
    blocked.notes = QStringLiteral("Lunch");
    addAppointment(blocked);
    addAppointment(app(2, "A1", 540, 7));
    printDay();
    ASSERT_EQ(documents().size(), 1u);
    const RecordedDocument& d = documents()[0];
    EXPECT_EQ(lineTexts(d, QStringLiteral("12:00 pm")), QStringList({"12:00 pm", "60", "Lunch"}));
    const RecordedItem* notes = find(d, QStringLiteral("Lunch"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->font.italic);
    // The notes are centred on a fixed point of the page, 660 page units right of the margin, so
    // the middle of the text is compared rather than its left edge. The tolerance of two units
    // leaves room for rounding.
    const double centre = (notes->x + notes->x2) / 2.0;
    EXPECT_NEAR(centre, PrnMarginX + 660 * PrnScaleX, 2 * PrnScaleX);
    EXPECT_FALSE(find(d, QStringLiteral("12:00 pm"))->font.italic);
    EXPECT_TRUE(texts(d).contains(QStringLiteral("1 appointment(s).")));
}

TEST_F(AppPrintsTest, InColourABlockingRowTakesTheLastAppointmentsColourAndTheCountLineIsBlack)
{
    // 255 is red in the VB colour order, where the lowest byte holds red. The slot types must be
    // loaded again after the insert, or the print would not know type 3.
    exec("Insert Into apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) Values (3, 'Red', 255, 'R', 0, 15)");
    LoadSlotTypes();
    gAppBookSettings.bPrintColor = true;
    AppRow red = app(1, "A1", 540, 0, QStringLiteral("Red One"));
    red.slotType = 3;
    addAppointment(red);
    // The blocking row comes at 600, after the red one at 540, so red is the colour last used when
    // it prints. Its own slot type gives it no colour of its own, and the count line must not
    // inherit the red either.
    AppRow blocked = app(2, "A1", 600);
    blocked.slotType = 1;
    blocked.notes = QStringLiteral("Meeting");
    addAppointment(blocked);
    printDay();
    ASSERT_EQ(documents().size(), 1u);
    const RecordedDocument& d = documents()[0];
    const QColor redColor = VbColorToQColor(255);
    EXPECT_EQ(find(d, QStringLiteral("Red One"))->color, redColor);
    EXPECT_EQ(find(d, QStringLiteral("10:00 am"))->color, redColor);
    EXPECT_EQ(find(d, QStringLiteral("Meeting"))->color, redColor);
    EXPECT_EQ(find(d, QStringLiteral("1 appointment(s)."))->color, QColor(Qt::black));
}

TEST_F(AppPrintsTest, RowsFollowWithoutGapAndTheLineHeightAddsSpaceOnlyBetweenRows)
{
    addAppointment(app(1, "A1", 540, 0, QStringLiteral("First")));
    addAppointment(app(2, "A1", 600, 0, QStringLiteral("Second")));
    // Prints the same two rows at a given line height and returns the vertical position of each.
    // Clearing the recorder first makes document 0 the one just printed.
    const auto rows = [&](double lineHeight) {
        recorder->clear();
        gAppBookSettings.dLineHeight = lineHeight;
        printDay();
        const RecordedDocument& d = documents().at(0);
        return std::pair{find(d, QStringLiteral("First"))->y, find(d, QStringLiteral("Second"))->y};
    };
    const auto [first1, second1] = rows(1.0);
    const auto [first15, second15] = rows(1.5);
    // The first row has no row above it, so a larger line height must not move it down.
    EXPECT_EQ(first1, first15);
    // Going from 1.0 to 1.5 adds half a line between the rows. It is rounded in page units first
    // and then scaled to the device, and the comparison allows 1.5 for further rounding.
    const double halfLine = PrnRound(0.5 * double(PrnLineHeight)) * PrnScaleY;
    EXPECT_NEAR(double(second15 - first15) - double(second1 - first1), halfLine, 1.5);
    // If the half line came out as 0, the comparison above would also hold for a print that
    // ignores the setting.
    EXPECT_GT(halfLine, 0.0);
}

TEST_F(AppPrintsTest, PatientAndPhoneCellsFromThePatientRowOrTheBooking)
{
    addPatient(5, "Ann", "Roe", QVariant(), QVariant(), "(416) 555-0005");
    addAppointment(app(1, "A1", 540, 5));
    // No patient 7 is added, so the name comes from the booking, still with the ID in brackets,
    // and there is no phone to show.
    AppRow gone = app(2, "A1", 600, 7, QStringLiteral("Booked Bo"));
    addAppointment(gone);
    // The phone typed on the booking wins over the patient's home phone, which the 9:00 row of the
    // same patient shows.
    AppRow ownPhone = app(3, "A1", 660, 5);
    ownPhone.phone = QStringLiteral("555-9999");
    addAppointment(ownPhone);
    // Without a patient ID the name prints without brackets. The tab in the notes must come out as
    // a blank, and status 3 prints as Waiting where status 0 prints as (None).
    AppRow typed = app(4, "A1", 720, 0, QStringLiteral("Walk In"));
    typed.notes = QStringLiteral("cough\tsore");
    typed.status = 3;
    addAppointment(typed);
    setPrinted({5, 8, 9}, false);

    printDay();
    const RecordedDocument& d = documents().at(0);
    EXPECT_EQ(lineTexts(d, QStringLiteral(" 9:00 am")), QStringList({" 9:00 am", "15", "[5] Ann Roe", "(416) 555-0005", "(None)"}));
    EXPECT_EQ(lineTexts(d, QStringLiteral("10:00 am")), QStringList({"10:00 am", "15", "[7] Booked Bo", "(None)"}));
    EXPECT_EQ(lineTexts(d, QStringLiteral("11:00 am")), QStringList({"11:00 am", "15", "[5] Ann Roe", "555-9999", "(None)"}));
    EXPECT_EQ(lineTexts(d, QStringLiteral("12:00 pm")), QStringList({"12:00 pm", "15", "Walk In", "Waiting", "cough sore"}));
    // The missing patient's cells stay in their own columns: the status under its header.
    EXPECT_EQ(find(d, QStringLiteral("(None)"))->x, line(d, QStringLiteral("10:00 am")).back()->x);

    // Without the patient column no patient is read, so no home phone either.
    recorder->clear();
    gOptions[7] = true;
    setPrinted({3}, false);
    printDay();
    const RecordedDocument& without = documents().at(0);
    // The 9:00 row loses both the name and the phone, since both came from the patient record. The
    // 11:00 row keeps its phone because that one is stored with the booking.
    EXPECT_EQ(lineTexts(without, QStringLiteral(" 9:00 am")), QStringList({" 9:00 am", "15", "(None)"}));
    EXPECT_EQ(lineTexts(without, QStringLiteral("11:00 am")), QStringList({"11:00 am", "15", "555-9999", "(None)"}));
}

TEST_F(AppPrintsTest, SortOrderOneFollowsTheBookedNameAndOthersTheTime)
{
    addPatient(5, "Zed", "Alpha");
    // The booking says Zulu while the sheet prints the patient's present name, Zed Alpha. Order 1
    // therefore puts this row last, after Alpha and Mike; sorting by the printed last name would
    // not.
    addAppointment(app(1, "A1", 540, 5, QStringLiteral("Zulu")));
    addAppointment(app(2, "A1", 600, 0, QStringLiteral("Mike")));
    addAppointment(app(3, "A1", 660, 0, QStringLiteral("Alpha")));
    const struct {
        // Order 1 is the only one of these that sorts by name. 0 and the arbitrary 7 both give the
        // order of time: 540, 600, 660.
        long order;
        QStringList names;
    } cases[] = {{1, {"Alpha", "Mike", "[5] Zed Alpha"}}, {0, {"[5] Zed Alpha", "Mike", "Alpha"}}, {7, {"[5] Zed Alpha", "Mike", "Alpha"}}};
    for (const auto& c : cases) {
        recorder->clear();
        gAppBookSettings.iAppSortOrder = c.order;
        printDay();
        QStringList names;
        for (const QString& t : texts(documents().at(0)))
            if (c.names.contains(t))
                names << t;
        EXPECT_EQ(names, c.names) << c.order;
    }
}

// --- the lists --------------------------------------------------------------------------

TEST_F(AppPrintsTest, TheListsPrintTheirSixColumnsAndTheTimeAloneWithoutThePatientColumn)
{
    exec("Insert Into patients (PatientID, FName, LName, HealthNum, VersionCode, DOB, Sex, RefDoc, HPhone, Address, "
         "City, Province) Values (5, 'Ann', 'Roe', '1234567890', 'AB', #1970/05/04#, 'F', '012345', '555-0005', "
         "'1 Main', 'Toronto', 'ON')");
    AppRow a = app(1, "A1", 540, 5);
    // Status 6 prints as [Billed] in front of the notes on the information list. The billing list
    // has no column for either.
    a.status = 6;
    a.notes = QStringLiteral("paid");
    addAppointment(a);
    // The same variable goes through all three calls of this test without being reset, so a list
    // that an earlier call has rewritten must still be accepted.
    QString docs = QStringLiteral("A1");
    PrintAppointmentsBilling(docs, QStringLiteral("2024/1/17"), QString::fromLatin1("2024/1/17"), 0, 1440);
    PrintAppointmentsInformation(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 0, 1440);
    ASSERT_EQ(documents().size(), 2u);
    EXPECT_EQ(lineTexts(documents()[0], QStringLiteral(" 9:00 am")),
              QStringList({" 9:00 am", "[5] Roe, Ann", "1234567890AB", "1970-05-04", "F", "012345"}));
    EXPECT_EQ(lineTexts(documents()[0], QStringLiteral("Time")),
              QStringList({"Time", "ID & Name", "Health Num", "DOB", "Sex", "Ref Doc"}));
    EXPECT_EQ(lineTexts(documents()[1], QStringLiteral(" 9:00 am")),
              QStringList({" 9:00 am", "[5] Roe, Ann", "1234567890AB [1970-05-04]", "555-0005 [1 Main, Toronto,ON]",
                           "[Billed] paid"}));

    recorder->clear();
    // Column 3 is the patient column. With it off the row shrinks to its time, yet the headings
    // stay complete, including the blank one above the status.
    setPrinted({3}, false);
    PrintAppointmentsInformation(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 0, 1440);
    const RecordedDocument& d = documents().at(0);
    EXPECT_EQ(lineTexts(d, QStringLiteral(" 9:00 am")), QStringList({" 9:00 am"}));
    EXPECT_EQ(lineTexts(d, QStringLiteral("Time")),
              QStringList({"Time", "ID & Name", "HCN & [DOB]", "Ph# & [Address]", " ", "Notes"}));
}

// --- a failure half-way -----------------------------------------------------------------

TEST_F(AppPrintsTest, AFailureEndsTheJobClosesTheProgressWindowAndIsReportedOnce)
{
    // This row prints before the failing one, so the job is already under way when the error
    // comes. B2's row lies behind the failure.
    addAppointment(app(1, "A1", 540, 0, QStringLiteral("Fine")));
    addAppointment(app(2, "A1", 600, 0, QStringLiteral("Breaks")));
    addAppointment(app(3, "B2", 600, 0, QStringLiteral("Never")));
    for (auto print : {&PrintAppointments, &PrintAppointmentsBilling, &PrintAppointmentsInformation}) {
        recorder->clear();
        errors->clear();
        // Fails when the given text is printed, and passes the rest to the recorder, so the broken
        // job can still be inspected. These three prints take the device from the print setup,
        // which is why it is placed there.
        PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(recorder, QStringLiteral("Breaks"));
        QString docs = QStringLiteral("A1,B2");
        print(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 0, 1440);
        // One document although B2 has an appointment too: a failure stops the whole run, not just
        // the current provider.
        ASSERT_EQ(documents().size(), 1u);
        EXPECT_TRUE(documents()[0].aborted);
        // Either no device is left or the one left is outside a document; both mean that the next
        // print can start a new job.
        EXPECT_FALSE(PrnDC && PrnDC->inDocument());
        EXPECT_FALSE(IsLoaded<frmWorking>());
        ASSERT_EQ(errors->reports.size(), 1u);
        // 482 is Visual Basic's printer error.
        EXPECT_EQ(errors->last().number, 482);
        EXPECT_TRUE(errors->last().details.contains(QStringLiteral("\r\nDoctor: A1\r\nDate: ")))
            << errors->last().details.toStdString();
        // The report also carries the query of the day: by time, and at equal times the longer
        // appointment first.
        EXPECT_TRUE(errors->last().details.contains(QStringLiteral("Order By AppTime Asc,AppLength Desc")));
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// --- the rejected list ------------------------------------------------------------------

class RejectedListTest : public AppPrintsTest {
protected:
    void SetUp() override
    {
        AppPrintsTest::SetUp();
        // Three days after the sheet's day, so the heading shows whether the print date and the
        // list's date are kept apart.
        clock().setNow(QDateTime(QDate(2024, 1, 20), QTime(9, 0)));
    }
    // Patients differ only in the arguments; the last name is Roe for all of them, and
    // printedRows() depends on that. The Response value 65 appears in the Code column. An empty
    // QVariant for the status or version stores null.
    static void patient(long id, const char* first, QVariant status, const char* healthNum = "1234567890",
                        QVariant version = QStringLiteral("AB"))
    {
        exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, HealthNum, VersionCode, DOB, HPhone, WPhone, "
                            "Status, Response) Values (?, ?, 'Roe', ?, ?, #1970/05/04#, 'H1', 'W1', ?, '65')"),
             {qlonglong(id), QLatin1String(first), QLatin1String(healthNum), version, status});
    }
    QStringList printedRows() const
    {
        QStringList out;
        const RecordedDocument& d = documents().at(0);
        // Each text holding the last name stands for one printed row. The rest of the line is
        // looked up by that text, so two rows for the same patient give two equal strings.
        for (const QString& t : texts(d))
            if (t.contains(QStringLiteral("Roe")))
                out << lineTexts(d, t).join(QLatin1Char('|'));
        return out;
    }
};

TEST_F(RejectedListTest, OnlyStatusTwoIsListedOncePerAppointment)
{
    patient(1, "Ann", 2);
    patient(2, "Bob", 1);
    patient(3, "Cy", 4);
    patient(4, "Di", 5);
    patient(5, "Ed", QVariant());
    // With no version code the card number prints alone, without a trailing blank.
    patient(6, "Flo", 2, "9876543210", QVariant());
    addAppointment(app(1, "A1", 540, 1));
    addAppointment(app(2, "O'K", 600, 1));   // booked twice, with two providers
    for (long p = 2; p <= 6; ++p)
        addAppointment(app(p + 1, "A1", 600 + p, qlonglong(p)));
    // Three bookings with no patient to look up: ID 0, a null ID and an ID 99 that no patient has.
    // None may appear in the list or stop it.
    addAppointment(app(20, "A1", 700, 0, QStringLiteral("Walk In")));
    addAppointment(app(21, "A1", 701, QVariant(), QStringLiteral("No ID")));
    addAppointment(app(22, "A1", 702, 99));
    AppRow otherDay = app(23, "A1", 540, 1);
    otherDay.date = kDay2;
    addAppointment(otherDay);
    addAppointment(app(24, "B2", 540, 1));   // a provider not shown

    // The apostrophe in the second provider must get through the query as well as into the
    // heading.
    PrintRejectedPatients(QStringLiteral("A1,O'K"), QStringLiteral("2024-01-17"));
    ASSERT_EQ(documents().size(), 1u);
    const RecordedDocument& d = documents()[0];
    EXPECT_TRUE(d.ended);
    EXPECT_TRUE(texts(d).contains(
        QStringLiteral("Rejected Patient HCN Validation List for A1,O'K (2024-01-17) - Print Date: 2024-01-20")));
    // Sorted before comparing, so the test says nothing about the order in which the list prints
    // its rows.
    QStringList rows = printedRows();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"1|Ann  Roe|1234567890 AB|1970-05-04|H1|W1|65", "1|Ann  Roe|1234567890 AB|1970-05-04|H1|W1|65",
                                 "6|Flo  Roe|9876543210|1970-05-04|H1|W1|65"}));
    // The count is of rows, not of people: Ann appears twice and Flo once.
    EXPECT_TRUE(texts(d).contains(QStringLiteral("3 patients.")));
    EXPECT_EQ(lineTexts(d, QStringLiteral("ID")),
              QStringList({"ID", "Name", "Health Card No.", "D.O.B", "Home Phone", "Work Phone", "Code"}));

    recorder->clear();
    // This option switches the name from first name first to last name, comma, first name. Ann is
    // listed once now because O'K is no longer asked for.
    gOptions[2] = true;
    PrintRejectedPatients(QStringLiteral("A1"), QStringLiteral("2024-01-17"));
    rows = printedRows();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"1|Roe, Ann|1234567890 AB|1970-05-04|H1|W1|65", "6|Roe, Flo|9876543210|1970-05-04|H1|W1|65"}));
}

TEST_F(RejectedListTest, AFailureEndsTheJobAndIsReportedOnce)
{
    patient(1, "Ann", 2);
    patient(2, "Bob", 2);
    addAppointment(app(1, "A1", 540, 1));
    addAppointment(app(2, "A1", 600, 2));
    {
        // This list prints on an installed printer, so the failing device is installed for this
        // block instead of being set in the print setup. After the block the later call in this
        // test runs without it.
        ScopedInstalledPrinters failing(
            {InstalledPrinter(QStringLiteral("Office"), std::make_shared<TextFailingPrinterDC>(recorder, QStringLiteral("Bob")))});
        PrintRejectedPatients(QStringLiteral("A1"), QStringLiteral("2024-01-17"));
    }
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_TRUE(documents()[0].aborted);
    EXPECT_FALSE(PrnDC && PrnDC->inDocument());
    ASSERT_EQ(errors->reports.size(), 1u);
    EXPECT_EQ(errors->last().number, 482);
    EXPECT_TRUE(errors->last().details.startsWith(QStringLiteral("Print Rejected\r\n")));

    // A date box that holds no date prints nothing and says so.
    errors->clear();
    recorder->clear();
    PrintRejectedPatients(QStringLiteral("A1"), QStringLiteral("someday"));
    EXPECT_TRUE(documents().empty());
    ASSERT_EQ(errors->reports.size(), 1u);
    // 13 is Visual Basic's type mismatch, raised here when the text cannot be read as a date,
    // before a document is opened.
    EXPECT_EQ(errors->last().number, 13);
}

TEST_F(RejectedListTest, AnEmptyDayStillPrintsTheCountAndTheLegendOnTheCurrentPrinter)
{
    // The print setup's choice is not used for this list.
    auto chosen = std::make_shared<RecordingPrinterDC>();
    PrinterSetupDC = chosen;
    PrintRejectedPatients(QStringLiteral("A1"), QStringLiteral("2024-01-17"));
    EXPECT_TRUE(chosen->documents().empty());
    ASSERT_EQ(documents().size(), 1u);
    const QStringList all = texts(documents()[0]);
    const qsizetype at = all.indexOf(QStringLiteral("0 patients."));
    // indexOf gives -1 when the text is missing; stopping here keeps that from being used as a
    // position below.
    ASSERT_GE(at, 0);
    const QStringList tail = all.mid(at, 24);
    QStringList expected{"0 patients.", " ", "Legend", " "};
    expected << RejectedLegendLines() << QStringLiteral(" ");
    EXPECT_EQ(tail.mid(0, expected.size()), expected);
    EXPECT_TRUE(errors->reports.empty());
}

// PDFs of the four prints, written where CV_GRAB_DIR names.
TEST_F(RejectedListTest, PdfsOfThePrints)
{
    const QString folder = qEnvironmentVariable("CV_GRAB_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "CV_GRAB_DIR names no folder";
    exec("Insert Into patients (PatientID, FName, LName, HealthNum, VersionCode, DOB, Sex, RefDoc, HPhone, WPhone, "
         "Address, City, Province, Status, Response) Values (5, 'Ann', 'Roe', '1234567890', 'AB', #1970/05/04#, 'F', "
         "'012345', '(416) 555-0005', '(416) 555-0006', '1 Main Street', 'Toronto', 'ON', 2, '65')");
    // Rows every 15 minutes from 8:00 am to 3:15 pm (480 + 29 * 15 = 915). Every fourth has no
    // patient, rows 4, 13 and 22 are blocking, and the status runs through 0 to 7, so the pages
    // show a mix of rows.
    for (int i = 0; i < 30; ++i) {
        AppRow r = app(i + 1, "A1", 480 + i * 15, i % 4 ? qlonglong(5) : qlonglong(0), QStringLiteral("Walk In %1").arg(i));
        r.slotType = i % 9 == 4 ? 2 : 0;
        r.notes = i % 9 == 4 ? QStringLiteral("Staff meeting") : QStringLiteral("Follow-up of blood pressure");
        r.status = i % 8;
        addAppointment(r);
    }
    const struct {
        const char* file;
        void (*print)(QString&, const QString&, const QString&, long, long);
    } prints[] = {{"daysheet.pdf", &PrintAppointments},
                  {"billing.pdf", &PrintAppointmentsBilling},
                  {"information.pdf", &PrintAppointmentsInformation}};
    for (const auto& p : prints) {
        PrinterSetupDC = CreatePdfPrinterDC(folder + QLatin1Char('/') + QLatin1String(p.file));
        QString docs = QStringLiteral("A1");
        p.print(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 0, 1440);
    }
    {
        // The rejected list ignores the print setup, so its PDF device has to be installed as a
        // printer.
        ScopedInstalledPrinters pdf({InstalledPrinter(QStringLiteral("PDF"),
                                                      CreatePdfPrinterDC(folder + QStringLiteral("/rejected.pdf")))});
        PrintRejectedPatients(QStringLiteral("A1"), QStringLiteral("2024-01-17"));
    }
    // Only the absence of errors is checked; the pages themselves are for looking at.
    EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
