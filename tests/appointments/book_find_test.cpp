// The find page: the searches' conditions, the list, its sort, keys, print,
// opening an appointment or handing it to the requisition program, and the
// activation that lists the patient form's patient.
#include "appointments/book/FindRules.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "platform/db/JetFunctions.h"
#include "platform/sibling/RequisitionHandOff.h"
#include "printing/modPrint.h"
#include "tests/appointments/AppBookFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FakeRequisitionPeer.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"

#include <memory>

// The values are compared position by position, so a builder that adds, drops or reorders a
// placeholder must change its bound list in step with its where text.
TEST(FindRulesTest, TheSearchesConditionsBindTheTypedTextsLiterally)
{
    // The ID condition touches only the appointments table, hence the false join flag. Text that
    // is not purely digits, the empty text included, gives no query at all, and the page turns
    // that into its message.
    EXPECT_EQ(PatientIdQuery(QStringLiteral("42")), (FindQuery{QStringLiteral("PatientID=?"), {42LL}, false}));
    for (const char* bad : {"", "4a", " 4", "-4", "4.0"})
        EXPECT_FALSE(PatientIdQuery(QString::fromLatin1(bad))) << bad;

    // Seven values are bound for a last name matched at its start: 0 and 1 are the index range, 2
    // and 3 the patterns for the record's last and first name, 4 and 5 the same range again, and 6
    // the pattern for the booked name. The first name takes no part in the booked-name half.
    const FindQuery start = PatientNameQuery(QStringLiteral("O'Br"), QStringLiteral("Ma"), false);
    EXPECT_TRUE(start.join);
    ASSERT_EQ(start.values.size(), 7);
    EXPECT_EQ(start.values.mid(2, 2), (QVariantList{"O'Br*", "Ma*"}));
    EXPECT_EQ(start.values.mid(4), (QVariantList{start.values[0], start.values[1], "O'Br*"}));
    // Both names' index ranges hold what the pattern matches, and not much more.
    const QString low = start.values[0].toString();
    // The range is half open: low belongs to it, high does not. It is tested with JetCompare
    // because the order that counts is the database's, in which "o'brien" and "O'Bré" lie with
    // "O'Br". "O'Ba" sorts below low and "O'C" is already past the range.
    const QString high = start.values[1].toString();
    for (const char* inside : {"O'Br", "O'Brien", "o'brien", "O'Bré"})
        EXPECT_TRUE(JetCompare(QString::fromUtf8(inside), low) >= 0 && JetCompare(QString::fromUtf8(inside), high) < 0)
            << inside;
    for (const char* outside : {"O'Ba", "O'C", "Smith"})
        EXPECT_FALSE(JetCompare(QString::fromLatin1(outside), low) >= 0 &&
                     JetCompare(QString::fromLatin1(outside), high) < 0)
            << outside;
    // Without a last name there is nothing to bound, so the four range values are gone and only
    // the three patterns remain. The lone "*" for the booked name is what later makes Enter list
    // every appointment.
    EXPECT_EQ(PatientNameQuery(QString(), QStringLiteral("Jo"), false).values,
              (QVariantList{"*", "Jo*", "*"})) << "no range for an empty last name";
    // Matching anywhere puts a star in front of both record names, so an empty first name becomes
    // "**", and no range is bound. The typed ? is bracketed to stand for itself.
    const FindQuery anywhere = PatientNameQuery(QStringLiteral("s?i"), QString(), true);
    EXPECT_EQ(anywhere.values, (QVariantList{"*s[?]i*", "**", "s[?]i*"})) << "the booked name matches at its start";

    // One star typed at either end is dropped before the text gets its own pair, so "flu", "*flu"
    // and "flu*" all give "*flu*". A star inside the text is meant literally and becomes [*], as
    // [, # and ? are bracketed too, while % and ] pass unchanged.
    const struct {
        const char* typed;
        const char* pattern;
    } notes[] = {
        {"flu", "*flu*"},
        {"*flu", "*flu*"},
        {"flu*", "*flu*"},
        {"*flu*", "*flu*"},
        {"*", "**"},
        {"50% [a]#?", "*50% [[]a][#][?]*"},
        {"a*b", "*a[*]b*"},
    };
    for (const auto& c : notes) {
        const FindQuery q = NotesQuery(QString::fromLatin1(c.typed));
        EXPECT_EQ(q.values, QVariantList{QString::fromLatin1(c.pattern)}) << c.typed;
        EXPECT_FALSE(q.join);
    }
    // The order field is given without a table and gets the prefix "a." here. Both joined tables
    // have a patientid column, so an unqualified name would be ambiguous.
    EXPECT_EQ(FindStatement(start, QStringLiteral("PatientID Desc")),
              QStringLiteral("Select * From appointments as a left join patients as p on p.patientid = a.patientid "
                             "Where ") +
                  start.where + QStringLiteral(" Order By a.PatientID Desc"));
}

TEST(FindRulesTest, SortFieldsOrdersIdStepsAndTheProviderListOfAnOpenedAppointment)
{
    EXPECT_EQ(FindSortField(2), QStringLiteral("PatientName"));
    EXPECT_EQ(FindSortField(3), QStringLiteral("AppDate"));
    // Any column without a sort field of its own, even one out of range, falls back to the date,
    // so a click can never produce an empty Order By.
    EXPECT_EQ(FindSortField(9), QStringLiteral("AppDate"));
    EXPECT_EQ(FindSortField(-1), QStringLiteral("AppDate"));
    // The next order depends only on the current one: the same field ascending turns to Desc,
    // anything else becomes the plain field. Starting from "AppDate Desc", three clicks therefore
    // give ascending, descending, ascending.
    QString order = QStringLiteral("AppDate Desc");
    const char* const steps[] = {"AppDate", "AppDate Desc", "AppDate"};
    for (const char* expected : steps) {
        order = NextFindOrder(order, QStringLiteral("AppDate"));
        EXPECT_EQ(order, QString::fromLatin1(expected));
    }
    // The order is "AppDate" at this point, and another field starts ascending whatever the
    // direction was before.
    EXPECT_EQ(NextFindOrder(order, QStringLiteral("AppLength")), QStringLiteral("AppLength"));

    // Stepping up treats text that is no number as 0, so both "" and "x" give 1. Stepping down
    // gives a value only when the result is at least 1: "2" gives "1", but "1" and "0" give
    // nothing.
    const struct {
        const char* text;
        const char* plus;
        const char* minus;  // nullptr: nothing happens
    } ids[] = {
        {"", "1", nullptr}, {"x", "1", nullptr}, {"1", "2", nullptr}, {"0", "1", nullptr},
        {"2", "3", "1"},    {"41", "42", "40"},
    };
    for (const auto& c : ids) {
        EXPECT_EQ(IdPlusOne(QString::fromLatin1(c.text)), QString::fromLatin1(c.plus)) << c.text;
        const std::optional<QString> less = IdMinusOne(QString::fromLatin1(c.text));
        EXPECT_EQ(less.has_value(), c.minus != nullptr) << c.text;
        // Both sides are checked before the dereference, because a failed EXPECT above does not
        // end the loop.
        if (less && c.minus) {
            EXPECT_EQ(*less, QString::fromLatin1(c.minus)) << c.text;
        }
    }

    // A list of one provider is replaced, a list of several is extended, and a provider already in
    // it is not added twice. Entries are compared whole: "A" is not found in "AB,C3" and is
    // appended.
    const struct {
        const char* list;
        const char* doctor;
        const char* after;
    } lists[] = {
        {"A1", "B2", "B2"},
        {"A1,B2", "C3", "A1,B2,C3"},
        {"A1,B2", "B2", "A1,B2"},
        {"AB", "A", "A"},
        {"AB,C3", "A", "AB,C3,A"},
    };
    for (const auto& c : lists)
        EXPECT_EQ(DoctorListWith(QString::fromLatin1(c.list), QString::fromLatin1(c.doctor)),
                  QString::fromLatin1(c.after))
            << c.list << " + " << c.doctor;
}

// --- the page --------------------------------------------------------------------------------

class BookFindTest : public AppBookTest {
protected:
    // The appointment IDs deliberately do not follow the dates. Newest first, the six are 2, 3, 1,
    // 6, 5, 4, so an expected order can't come about from insertion or ID order by chance.
    void SetUp() override
    {
        AppBookTest::SetUp();
        runtime = std::make_unique<RuntimeFolderAt>(home());
        addPatient(1, QStringLiteral("John"), QStringLiteral("Smith"));
        addPatient(2, QStringLiteral("Mary"), QStringLiteral("O'Brien"));
        addPatient(3, QStringLiteral("Jo"), QStringLiteral("Blacksmith"));
        addAppointment({.id = 1, .date = QDate(2024, 1, 10), .patientID = 1, .name = QStringLiteral("Smith, John"),
                        .notes = QStringLiteral("flu shot")});
        addAppointment({.id = 2, .doctor = QStringLiteral("B2"), .date = QDate(2024, 2, 1), .patientID = 1,
                        .name = QStringLiteral("Smith, John")});
        addAppointment({.id = 3, .date = QDate(2024, 1, 20), .patientID = 2, .name = QStringLiteral("O'Brien, Mary"),
                        .notes = QStringLiteral("bring 50% form")});
        addAppointment({.id = 4, .date = QDate(2024, 1, 5), .patientID = 3, .name = QStringLiteral("Blacksmith, Jo")});
        // Booked without a record, and a patient since deleted.
        addAppointment({.id = 5, .date = QDate(2024, 1, 6), .length = 30, .name = QStringLiteral("Smithers, Al")});
        addAppointment({.id = 6, .date = QDate(2024, 1, 7), .patientID = 99, .name = QStringLiteral("Smith, Gone"),
                        .notes = QStringLiteral("moved")});
    }
    void TearDown() override
    {
        // Released before the base fixture, the reverse of the order in SetUp.
        runtime.reset();
        AppBookTest::TearDown();
    }
    frmAppBook& openFind()
    {
        frmAppBook& book = open();
        book.tabAppBook.SetTab(3);
        return book;
    }
    // Row 0 holds the headers, so reading starts at 1. A hidden grid reads as an empty list even
    // if old rows are still in it, and isVisibleTo gives the answer relative to the form, whether
    // or not the form itself is on screen.
    static QStringList column(const frmAppBook& book, int c)
    {
        QStringList out;
        if (!book.gridFindPatient->isVisibleTo(&book))
            return out;
        for (int r = 1; r < book.gridFindPatient->Rows(); ++r)
            out << book.gridFindPatient->TextMatrix(r, c);
        return out;
    }
    // Replaces the whole text without passing through a KeyPress handler. The boxes still react to
    // the change by emptying one another, so the order in which a test fills them matters.
    static void type(CoolBox& box, const QString& text) { box.SetText(text); }
    // The handlers take the key by reference and may change or zero it. Here that result is lost
    // with the copy, so tests that check whether a key was consumed call the handler themselves.
    static void key(frmAppBook& book, void (frmAppBook::*handler)(short&), short KeyAscii)
    {
        (book.*handler)(KeyAscii);
    }
    // A double click on the header of column c.
    static void sortBy(frmAppBook& book, int c)
    {
        // DblClick carries no position, so the header and column are known only from the MouseDown
        // before it. The offsets of 30 place the pointer inside the column and the header row.
        FlexGrid& grid = *book.gridFindPatient;
        book.gridFindPatient_MouseDown(float(grid.ColPos(c) + 30), 30.0f);
        book.gridFindPatient_DblClick();
    }
    std::unique_ptr<RuntimeFolderAt> runtime;
};

TEST_F(BookFindTest, TheIdSearchAndItsKeys)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientID, QStringLiteral("1a"));
    book.cmdFind->click();
    ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("Invalid Patient ID.")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    // The text is still "1a": Enter runs the same check as the button but stays silent, so the
    // count of messages remains 1.
    key(book, &frmAppBook::txtFindPatientID_KeyPress, 13);
    EXPECT_EQ(dialogs->messages().size(), 1) << "Enter says nothing";
    EXPECT_FALSE(book.gridFindPatient->isVisibleTo(&book));

    type(*book.txtFindPatientID, QString());
    // Plus and minus change the number and search at once, without Enter or the button. From the
    // empty box the first plus gives patient 1.
    key(book, &frmAppBook::txtFindPatientID_KeyPress, '+');
    EXPECT_EQ(book.txtFindPatientID->Text(), QStringLiteral("1"));
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1"})) << "newest first";
    EXPECT_EQ(book.lblFindCount->text(), QStringLiteral("2 appointment(s) found."));
    key(book, &frmAppBook::txtFindPatientID_KeyPress, '-');
    EXPECT_EQ(book.txtFindPatientID->Text(), QStringLiteral("1")) << "nothing below 1";
    key(book, &frmAppBook::txtFindPatientID_KeyPress, '+');
    EXPECT_EQ(column(book, 0), QStringList{"3"});
    // The name is built from the patient record, first name first. The appointment itself was
    // booked as "O'Brien, Mary".
    EXPECT_EQ(column(book, 2), QStringList{"Mary O'Brien"});
    key(book, &frmAppBook::txtFindPatientID_KeyPress, '+');
    EXPECT_EQ(column(book, 0), QStringList{"4"});
    key(book, &frmAppBook::txtFindPatientID_KeyPress, '-');
    EXPECT_EQ(book.txtFindPatientID->Text(), QStringLiteral("2"));
    EXPECT_EQ(column(book, 0), QStringList{"3"});
    // An unknown but valid ID is an empty result and not an error: the label replaces the list,
    // and the only dialog is still the one from "1a".
    type(*book.txtFindPatientID, QStringLiteral("77"));
    book.cmdFind->click();
    EXPECT_FALSE(book.gridFindPatient->isVisibleTo(&book));
    EXPECT_TRUE(book.lblFindNotFound->isVisibleTo(&book));
    EXPECT_EQ(book.lblFindNotFound->text(), QStringLiteral("No appointments found."));
    EXPECT_EQ(dialogs->messages().size(), 1);
}

TEST_F(BookFindTest, NameSearchesFindRecordsAndBookedNamesWithTheirCells)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientName, QStringLiteral("smith"));
    book.cmdFind->click();
    // Appointments 2 and 1 match through patient 1's record, 6 and 5 only through their booked
    // names. "Blacksmith" does not start with the text, so 4 is missing. The default order is the
    // date, newest first.
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1", "6", "5"}));
    EXPECT_EQ(column(book, 1), (QStringList{"1", "1", "0", "0"})) << "a deleted patient shows 0";
    // Rows without a patient record fall back to the booked name exactly as it was stored.
    EXPECT_EQ(column(book, 2), (QStringList{"John Smith", "John Smith", "Smith, Gone", "Smithers, Al"}));
    EXPECT_EQ(column(book, 3)[1], FormatShortDate(QDate(2024, 1, 10)));
    EXPECT_EQ(column(book, 4)[1], MinutesToTime(540));
    EXPECT_EQ(column(book, 5)[3], QStringLiteral("30"));
    EXPECT_EQ(column(book, 6)[0], QStringLiteral("B2"));
    EXPECT_EQ(column(book, 7), (QStringList{"", "flu shot", "moved", ""})) << "the appointment's notes";
    EXPECT_EQ(book.lblFindCount->text(), QStringLiteral("4 appointment(s) found."));
    // A search saves the state of the check box, and activating the book reads it back.
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AppSearch"), QString()),
              QStringLiteral("0"));

    book.chkFindName->setChecked(true);
    book.cmdFind->click();
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1", "6", "5", "4"})) << "Blacksmith too";
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AppSearch"), QString()),
              QStringLiteral("1"));
    book.chkFindName->setChecked(false);

    // The option is global and is read when the list is filled, so it is set before the search and
    // put back right after the check.
    gOptions[7] = true;  // last name first
    type(*book.txtFindPatientName, QStringLiteral("O'Brien"));
    book.cmdFind->click();
    EXPECT_EQ(column(book, 2), QStringList{"O'Brien, Mary"});
    gOptions[7] = false;

    type(*book.txtFindPatientName, QStringLiteral("Sm?th"));
    book.cmdFind->click();
    EXPECT_TRUE(book.lblFindNotFound->isVisibleTo(&book)) << "a typed ? is no wildcard";

    // A first name alone: nothing from Find, Enter lists every booked name.
    type(*book.txtFindPatientName, QString());
    type(*book.txtFindPatientFirstName, QStringLiteral("Jo"));
    book.cmdFindClear->click();
    EXPECT_EQ(book.txtFindPatientFirstName->Text(), QStringLiteral("Jo")) << "Clear keeps the first name";
    book.cmdFind->click();
    EXPECT_FALSE(book.gridFindPatient->isVisibleTo(&book));
    key(book, &frmAppBook::txtFindPatientID_KeyPress, 0);
    short enter = 13;
    // Enter searches even with an empty last name. The patterns are then "*", "Jo*" and "*", and
    // the last one matches every booked name, so all six appointments are listed and not only
    // Jo's.
    book.txtFindName_KeyPress(*book.txtFindPatientFirstName, enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(column(book, 0).size(), 6);
}

TEST_F(BookFindTest, NotesSearchesAndTheBoxesEmptyingEachOther)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientID, QStringLiteral("1"));
    // The text becomes the pattern "*50%*", which only "bring 50% form" matches.
    type(*book.txtFindNotes, QStringLiteral("*50%"));
    EXPECT_EQ(book.txtFindPatientID->Text(), QString()) << "the notes box empties the ID box";
    book.cmdFind->click();
    EXPECT_EQ(column(book, 0), QStringList{"3"});
    type(*book.txtFindNotes, QStringLiteral("*"));
    // A lone star becomes "**". Appointments 2, 4 and 5 were added without notes and stay out.
    book.cmdFind->click();
    EXPECT_EQ(column(book, 0), (QStringList{"3", "1", "6"})) << "every appointment with notes";
    type(*book.txtFindPatientFirstName, QStringLiteral("Jo"));
    EXPECT_EQ(book.txtFindNotes->Text(), QString());
    type(*book.txtFindPatientName, QStringLiteral("S"));
    EXPECT_EQ(book.txtFindPatientFirstName->Text(), QStringLiteral("Jo")) << "never emptied by another box";
    book.cmdFindClear->click();
    EXPECT_FALSE(book.gridFindPatient->isVisibleTo(&book));
    EXPECT_FALSE(book.lblFindCount->isVisibleTo(&book));
    EXPECT_EQ(book.txtFindPatientName->Text(), QString());
}

TEST_F(BookFindTest, AHeaderSortAscendsThenDescendsAndKeepsTheSearch)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientName, QStringLiteral("Smith"));
    book.cmdFind->click();
    // The page starts with the date descending, so the first click on the date header turns it to
    // ascending.
    sortBy(book, 3);
    EXPECT_EQ(book.Caption(), QStringLiteral("AppDate"));
    EXPECT_EQ(book.sFindOrder, QStringLiteral("AppDate"));
    EXPECT_EQ(column(book, 0), (QStringList{"5", "6", "1", "2"}));
    sortBy(book, 3);
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1", "6", "5"}));
    sortBy(book, 1);
    EXPECT_EQ(book.Caption(), QStringLiteral("PatientID"));
    // Four rows show that the sort ran the last search again with its condition, values and join,
    // and did not fall back to a plain list.
    ASSERT_EQ(column(book, 1).size(), 4) << "the name search with its join";
    // By the appointment's PatientID: the deleted patient's 99 comes last although it shows 0.
    EXPECT_EQ(column(book, 0).first(), QStringLiteral("5"));
    EXPECT_EQ(column(book, 0).last(), QStringLiteral("6"));
    sortBy(book, 5);
    EXPECT_EQ(column(book, 0).last(), QStringLiteral("5")) << "the 30 minutes last";
    // The order stays for the next search.
    type(*book.txtFindPatientID, QStringLiteral("1"));
    book.cmdFind->click();
    EXPECT_EQ(book.sFindOrder, QStringLiteral("AppLength"));
}

TEST_F(BookFindTest, OpeningShowsTheDayWithTheAppointmentsProvider)
{
    // One provider's code is the beginning of the other's, so a search for "A" as mere text in
    // "AB,C3" would wrongly count it as already shown.
    addDoctor(QStringLiteral("AB"), QStringLiteral("Al"), QStringLiteral("Bee"));
    addDoctor(QStringLiteral("A"), QStringLiteral("Ay"), QStringLiteral("Bo"));
    addAppointment({.id = 7, .doctor = QStringLiteral("A"), .date = QDate(2024, 3, 4), .patientID = 3});
    // Each case gives the providers shown before, the appointment opened, its day and the columns
    // expected after. B2 replaces the single A1, joins "A1,C3" at the end, and leaves "A1,B2" as
    // it is.
    const struct {
        const char* shown;
        long appID;
        QDate day;
        QStringList after;
    } cases[] = {
        {"A1", 2, {2024, 2, 1}, {"B2"}},
        {"A1,C3", 2, {2024, 2, 1}, {"A1", "C3", "B2"}},
        {"A1,B2", 2, {2024, 2, 1}, {"A1", "B2"}},
        {"AB,C3", 7, {2024, 3, 4}, {"AB", "C3", "A"}},
    };
    for (const auto& c : cases) {
        // The forms are unloaded first so that the next book starts with the providers in
        // gLastDoctorApp and not with the columns of the case before.
        UnloadAllForms();
        gLastDoctorApp = QString::fromLatin1(c.shown);
        frmAppBook& book = openFind();
        type(*book.txtFindPatientID, QString::number(c.appID == 7 ? 3 : 1));
        book.cmdFind->click();
        FlexGrid& grid = *book.gridFindPatient;
        // The opened appointment is the one on the grid's current row. Patient 1 has two
        // appointments, so the row is looked up by its ID.
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, 0) == QString::number(c.appID))
                grid.SetRow(r);
        short enter = 13;
        book.gridFindPatient_KeyPress(enter);
        EXPECT_EQ(enter, 0);
        EXPECT_EQ(book.tabAppBook.Tab(), 0) << c.shown;
        EXPECT_EQ(ParseDate(book.txtDate->Text()), c.day) << c.shown;
        EXPECT_EQ(columns(book), c.after) << c.shown;
        // In each of these cases the appointment's provider ends up in the last column, so a count
        // above 0 there shows that the day's appointments were loaded and not just the column
        // added.
        EXPECT_GT(book.fraApp[book.fraApp.UBound()].lAppCount, 0) << c.shown;
    }
    // An appointment deleted meanwhile opens nothing.
    frmAppBook& book = openFind();
    type(*book.txtFindPatientID, QStringLiteral("2"));
    book.cmdFind->click();
    // The row is still on the list although its record is gone, so opening has to look the
    // appointment up again before it leaves the find page.
    exec(QStringLiteral("Delete From appointments Where AppID=3"));
    book.OpenFoundAppointment();
    EXPECT_EQ(book.tabAppBook.Tab(), 3);
}

TEST_F(BookFindTest, WithTheRequisitionSwitchTheAppointmentIsHandedOnInstead)
{
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("OVApp"), QStringLiteral("1"));
    frmAppBook& book = openFind();
    type(*book.txtFindPatientID, QStringLiteral("2"));
    book.cmdFind->click();
    book.OpenFoundAppointment();  // nobody listening: nothing happens
    EXPECT_EQ(book.tabAppBook.Tab(), 3);
    EXPECT_TRUE(dialogs->asked().empty());
    // The peer listens only from here on, which is why the attempt above found nobody.
    FakePeer peer(RequisitionSocketPath());
    book.gridFindPatient_DblClick();
    // The lengths are given explicitly because the bytes contain zeros: a QByteArray built from
    // the bare literal would stop at the first one. The 10 covers nine characters, ending in the
    // appointment's ID, and the closing zero.
    EXPECT_EQ(peer.received(),
              QByteArray("\x03\x00\x00\x00\x0a\x00\x00\x00", 8) + QByteArray("REQFORM!3\0", 10));
    EXPECT_EQ(book.tabAppBook.Tab(), 3) << "the book stays as it was";
}

TEST_F(BookFindTest, ThePrintedListKeepsTheLongestValuesApartAndItsDatesAndTimesWhole)
{
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    // Text widths must follow the fonts for this test, since the layout check compares where
    // neighbouring cells end and begin.
    printer.recorder->setMeasuresWithFonts(true);
    addPatient(99999999, kLongFirstName, kLongLastName);
    const QString name = kLongLastName + QStringLiteral(", ") + kLongFirstName;
    addAppointment({.id = 7, .doctor = QStringLiteral("ABC"), .date = QDate(2024, 12, 28), .time = 1425, .length = 240,
                    .patientID = 99999999, .name = name.left(50),
                    .notes = QStringLiteral("Follow-up of blood pressure, bring the home readings and every medication "
                                            "bottle; interpreter booked for the whole visit")});
    frmAppBook& book = openFind();
    type(*book.txtFindPatientID, QStringLiteral("99999999"));
    book.cmdFind->click();
    ASSERT_EQ(column(book, 0).size(), 1);
    book.cmdFindPrint->click();
    // These are the texts that must be printed uncut: the headers, the patient ID, the date, the
    // time and the length. The long name and notes are not among them. value(0) gives an empty
    // text where the list has no row.
    const QStringList whole = {"ID", "Name", "Date", "Time", "Length", "Doctor", "Notes", "99999999",
                               column(book, 3).value(0), column(book, 4).value(0), "240"};
    EXPECT_EQ(LayoutProblems(printer.recorder->lastDocument(), printer.recorder->metrics(), whole,
                             QStringLiteral("appointments found")),
              "");
}

TEST_F(BookFindTest, ThePrintedListHasItsColumnsAndCount)
{
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    frmAppBook& book = openFind();
    book.cmdFindPrint->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Nothing to print.")});
    type(*book.txtFindPatientID, QStringLiteral("1"));
    book.cmdFind->click();
    // Typing the notes empties the ID box, so the second search replaces patient 1's two rows with
    // the three that have notes, and the print must show the latter.
    type(*book.txtFindNotes, QStringLiteral("*"));
    book.cmdFind->click();
    ASSERT_EQ(column(book, 0).size(), 3);
    book.cmdFindPrint->click();
    const RecordedDocument& doc = printer.recorder->lastDocument();
    ASSERT_TRUE(doc.ended);
    ASSERT_FALSE(doc.pages.empty());
    const RecordedPage& page = doc.pages.front();
    QStringList texts;
    for (const RecordedPage& p : doc.pages)
        texts << p.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("3 appointment(s)."))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Appointments Found - Print Date: ") +
                               QLocale().toString(QDate(2024, 1, 15), QLocale::LongFormat)));
    // The rows printed are appointments 3, 1 and 6 with patient IDs 2, 1 and 0. A cell reading
    // exactly "3" or "6" would not be a patient ID, whereas "1" would prove nothing.
    EXPECT_FALSE(texts.contains(QStringLiteral("3")) && texts.contains(QStringLiteral("6")))
        << "the appointment IDs are not printed";
    // Each header in its column, side by side from the margin: at the
    // column's left edge, or at most two blanks in from the column before.
    const char* const headers[] = {"ID", "Name", "Date", "Time", "Length", "Doctor", "Notes"};
    // Column widths before scaling, in the order of the headers. left adds them up, so "Date"
    // begins at 100 + 200 = 300 and ends at 425. Changing a printed width means changing it here
    // too.
    const long widths[] = {100, 200, 125, 125, 75, 75, 200};
    long left = 0;
    for (size_t i = 0; i < std::size(headers); ++i) {
        const RecordedItem* item = page.findText(QString::fromLatin1(headers[i]));
        ASSERT_NE(item, nullptr) << headers[i];
        // Rounding is applied to the finished position and not to each width, so rounding errors
        // do not add up from column to column.
        const long from = PrnRound(left * PrnScaleX + PrnMarginX);
        const long to = PrnRound((left + widths[i]) * PrnScaleX + PrnMarginX);
        EXPECT_GE(item->x, from) << headers[i];
        // The first header has no column before it and gets no allowance: together with the check
        // above it must sit exactly on the margin.
        EXPECT_LE(item->x, from + (i > 0 ? CellGap(*item) : 0)) << headers[i];
        EXPECT_LE(item->x2, to) << headers[i];
        left += widths[i];
    }
}

TEST_F(BookFindTest, ActivationListsThePatientFormsPatientOnlyRightAfterIt)
{
    frmAppBook& book = open();
    frmPatients& patients = FormInstance<frmPatients>();
    patients.Show();
    patients.txtFields[frmPatients::boxPatientID].SetText(QStringLiteral("2"));
    gLastActiveForm = 1;  // claim entry
    // The patient form is loaded and holds an ID, yet the book stays on its day page, because only
    // the value 2 in gLastActiveForm makes activation take the ID over.
    activate(book);
    EXPECT_EQ(book.tabAppBook.Tab(), 0);
    gLastActiveForm = 2;
    activate(book);
    EXPECT_EQ(book.tabAppBook.Tab(), 3);
    EXPECT_EQ(book.txtFindPatientID->Text(), QStringLiteral("2"));
    EXPECT_EQ(column(book, 0), QStringList{"3"});
    // Activation records the book itself as the last form. Without that, coming back a second time
    // would throw the user onto the find page again.
    EXPECT_EQ(gLastActiveForm, 3);
    // The find check box follows its setting at activation.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AppSearch"), QStringLiteral("1"));
    book.tabAppBook.SetTab(0);
    activate(book);
    EXPECT_TRUE(book.chkFindName->isChecked());
    EXPECT_EQ(book.tabAppBook.Tab(), 0) << "the patient form was not the last";
}

TEST_F(BookFindTest, KeysOnTheListAndInTheBoxes)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientName, QStringLiteral("Smith"));
    book.cmdFind->click();
    FlexGrid& grid = *book.gridFindPatient;
    // Four matches and the header row.
    ASSERT_EQ(grid.Rows(), 5);
    grid.SetRow(1);
    short down = 40;  // the down arrow in a box moves the list
    short shift = 0;
    Q_EMIT book.txtFindNotes->KeyDown(down, shift);
    EXPECT_EQ(down, 0);
    EXPECT_EQ(grid.Row(), 2);
    grid.SetRow(4);
    // The handler zeroed the variable when it consumed the key, so it has to be set again.
    down = 40;
    Q_EMIT book.txtFindNotes->KeyDown(down, shift);
    EXPECT_EQ(grid.Row(), 4) << "not past the last row";

    // The order of the cases matters. The 7 goes to the ID box, and that empties "Smith" from the
    // last-name box; only then does a letter typed on the list go to the notes box, as a capital.
    const struct {
        short key;
        CoolBox* box;
        const char* text;
    } typed[] = {
        {'7', book.txtFindPatientID, "7"},
        {'b', book.txtFindNotes, "B"},  // the last-name box is empty by then
    };
    for (const auto& c : typed) {
        short key = c.key;
        book.gridFindPatient_KeyPress(key);
        EXPECT_EQ(key, 0) << c.text;
        EXPECT_EQ(c.box->Text(), QString::fromLatin1(c.text));
    }
    type(*book.txtFindPatientName, QStringLiteral("Sm"));
    short letter = 'o';
    // The letter starts a new text and is not appended: "Sm" becomes "O". The key is passed on by
    // the grid, which is not where the user wants to type.
    book.gridFindPatient_KeyPress(letter);
    EXPECT_EQ(book.txtFindPatientName->Text(), QStringLiteral("O")) << "the last name box when it holds text";
    letter = 'q';
    // The ID box has no use for letters, so it passes them to the last-name box, again replacing
    // what is there, and consumes the key.
    book.txtFindPatientID_KeyPress(letter);
    EXPECT_EQ(letter, 0);
    EXPECT_EQ(book.txtFindPatientName->Text(), QStringLiteral("Q"));
    short space = ' ';
    book.txtFindPatientID_KeyPress(space);
    EXPECT_EQ(space, ' ') << "typed normally";
    // A lower-case letter at the start of a name box becomes a capital.
    book.txtFindPatientFirstName->SetText(QString());
    short lower = 'j';
    // Here the key is changed in place and not consumed, so the box itself still inserts the
    // capital.
    book.txtFindName_KeyPress(*book.txtFindPatientFirstName, lower);
    EXPECT_EQ(lower, 'J');
}

TEST_F(BookFindTest, AFailingSearchIsReportedAndKeepsTheListShown)
{
    frmAppBook& book = openFind();
    type(*book.txtFindPatientName, QStringLiteral("Smith"));
    book.cmdFind->click();
    ASSERT_EQ(column(book, 0).size(), 4);
    // Every name search joins this table, so the next one fails in the database while the rows
    // already shown are untouched.
    exec(QStringLiteral("Drop Table patients"));
    ErrorRecorder errors;
    book.cmdFind->click();
    // Asserted before last() is used, which needs at least one report.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.contains(QStringLiteral("left join patients"))) << "the statement";
    EXPECT_EQ(column(book, 0).size(), 4) << "the previous list stays";
}

TEST_F(BookFindTest, TheCommandWindowsRequestsShowTheFindPageMaximised)
{
    frmAppBook& book = open();
    book.Hide();
    // One call has to show the hidden book, maximise it, select the find page, fill in the ID and
    // run the search.
    book.FindPatientAppointments(QStringLiteral("1"));
    ASSERT_TRUE(book.Visible());
    EXPECT_EQ(book.tabAppBook.Tab(), 3);
    EXPECT_EQ(book.WindowState(), vbMaximized);
    EXPECT_EQ(book.txtFindPatientID->Text(), QStringLiteral("1"));
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1"}));

    book.tabAppBook.SetTab(0);
    // Unlike the call above, this one only brings the page forward: it neither searches again nor
    // clears the list.
    book.ShowFindMaximised();
    EXPECT_EQ(book.tabAppBook.Tab(), 3);
    EXPECT_EQ(column(book, 0), (QStringList{"2", "1"})) << "the list stays as it was";
    EXPECT_TRUE(dialogs->messages().isEmpty());
}
