// The copy menu, the paste of an address block, the Find list's export and
// the health-card check button.
#include "patients/PatientClipboard.h"
#include "patients/swipe/SwipeMatching.h"
#include "tests/patients/PatientsFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;
using CopyLayout = PatientCopyLayout;

// The two phones differ, as do the other values, so a layout that takes the wrong field gives a
// different text. The apostrophe in the last name stands single because this is plain text; the
// addPatient calls further down double it for SQL.
PatientClipFields FullPatient()
{
    PatientClipFields f;
    f.patientID = "42";
    f.healthNum = "3141592653";
    f.versionCode = "AB";
    f.fname = "Ann";
    f.lname = "O'Hara";
    f.dob = "1980/02/03";
    f.sex = "F";
    f.address = "12 Elm St";
    f.city = "Toronto";
    f.province = "ON";
    f.postalCode = "M5V 2T6";
    f.country = "Canada";
    f.hphone = "(416) 555-0101";
    f.wphone = "(416) 555-0202";
    return f;
}

TEST(PatientClipboard, TheFiveLayouts)
{
    const PatientClipFields full = FullPatient();
    // Number and names without anything else show which separators and labels a layout writes
    // around empty fields and which lines it drops.
    PatientClipFields bare;
    bare.patientID = "7";
    bare.fname = "Bo";
    bare.lname = "Li";
    // An empty name still gives the joining blank. In Phones the bare patient keeps six lines,
    // with ",  " as the city line, because the paste reads by line position. Full drops the DOB,
    // Sex, city, country and phone lines when they are empty but keeps the Health Card and Address
    // labels.
    const struct {
        CopyLayout layout;
        PatientClipFields fields;
        const char* text;
    } cases[] = {
        {CopyLayout::Name, full, "Ann O'Hara"},
        {CopyLayout::Name, PatientClipFields{}, " "},
        {CopyLayout::Address, full, "12 Elm St\r\nToronto, ON M5V 2T6\r\nCanada"},
        {CopyLayout::NameAndAddress, full, "Ann O'Hara\r\n12 Elm St\r\nToronto, ON M5V 2T6\r\nCanada"},
        {CopyLayout::Phones, full,
         "Ann O'Hara\r\n12 Elm St\r\nToronto, ON M5V 2T6\r\nCanada\r\nHome Phone: (416) 555-0101\r\n"
         "Work Phone: (416) 555-0202"},
        {CopyLayout::Phones, bare, "Bo Li\r\n\r\n,  \r\n\r\nHome Phone: \r\nWork Phone: "},
        {CopyLayout::Full, full,
         "Ann O'Hara\r\nPatient ID: 42\r\nHealth Card: 3141592653 AB\r\nDOB: 1980/02/03\r\nSex: F\r\n"
         "Address: 12 Elm St\r\nToronto, ON M5V 2T6\r\nCanada\r\nHome Phone: (416) 555-0101\r\n"
         "Work Phone: (416) 555-0202"},
        {CopyLayout::Full, bare, "Bo Li\r\nPatient ID: 7\r\nHealth Card:  \r\nAddress: \r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatientCopyText(c.layout, c.fields), QString::fromLatin1(c.text)) << c.text;

    // In Full the work phone comes last and has no line end of its own, so without it the text
    // stops at the CR LF of the home phone line.
    PatientClipFields noWork = full;
    noWork.wphone.clear();
    EXPECT_TRUE(PatientCopyText(CopyLayout::Full, noWork).endsWith("Home Phone: (416) 555-0101\r\n"));
}

TEST(PatientClipboard, PastedBlockReadByPosition)
{
    const auto read = [](const char* text) { return ReadPastedAddress(QString::fromLatin1(text)); };
    // The stray blanks show what is trimmed: the street keeps its own, while city, postal code and
    // country lose theirs. A phone line holding just its label gives an empty number.
    const auto p = read("Ann O'Hara\r\n 12 Elm St \r\nToronto , ON M5V 2T6 \r\n Canada \r\nHome Phone: 416 555\r\n"
                        "Work Phone: ");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->address, " 12 Elm St ");
    EXPECT_EQ(p->city, "Toronto");
    EXPECT_EQ(p->province, "ON");
    EXPECT_EQ(p->postalCode, "M5V 2T6");
    EXPECT_EQ(p->country, "Canada");
    EXPECT_EQ(p->hphone, "416 555");
    EXPECT_EQ(p->wphone, "");

    // No comma: positions from the line's start; phones without their labels.
    const auto q = read("x\r\n\r\nABCDEFGH\r\n\r\n555-1\r\nWork: 2");
    // With a comma, the province is the two characters starting two places after it, and the
    // postal code starts five places after it. A missing comma counts as the place before the
    // line, so in ABCDEFGH the A is skipped, BC is the province, D is skipped and EFGH is the
    // postal code. "Work: 2" lacks the full label and is kept whole.
    ASSERT_TRUE(q);
    EXPECT_EQ(q->city, "");
    EXPECT_EQ(q->province, "BC");
    EXPECT_EQ(q->postalCode, "EFGH");
    EXPECT_EQ(q->hphone, "555-1");
    EXPECT_EQ(q->wphone, "Work: 2");

    // A block must split at CR LF into exactly six parts. These give one, five, seven (the closing
    // CR LF adds an empty part) and one, since a bare LF does not split.
    for (const char* wrong : {"", "a\r\nb\r\nc\r\nd\r\ne", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a\nb\nc\nd\ne\nf"})
        EXPECT_FALSE(read(wrong)) << wrong;
}

// Adds the clipboard, a one-value query and a ready patient page to the patients fixture, and
// takes care that no health-card hook outlives its test.
class CopyTest : public PatientsTest {
protected:
    void TearDown() override
    {
        // The hooks capture a vector local to the test body, which is gone by now. Clearing the
        // hook before the base teardown keeps a late call from writing to it.
        onWriteHCVRequest = nullptr;
        PatientsTest::TearDown();
    }
    static QString clip() { return QGuiApplication::clipboard()->text(); }
    static QString value(const QString& sql) { return column(sql).value(0); }
    // The patient must have been added before. Dialogs recorded while opening are dropped at the
    // end, so a test counts just those it causes itself.
    frmPatients& shown(long id)
    {
        frmPatients& f = open();
        f.ClearPage();
        display(f, id);
        dialogs->clear();
        return f;
    }
};

TEST_F(CopyTest, MenuCopiesTheBoxesAsTheyStand)
{
    addPatient(42, "Ann", "O''Hara",
               "HealthNum='3141592653';VersionCode='AB';Address='12 Elm St';City='Toronto';Province='ON';"
               "PostalCode='M5V 2T6';Country='Canada';HPhone='4165550101'");
    frmPatients& f = shown(42);
    // The trailing blank shows that the boxes are copied untrimmed: "Annie ", the joining blank
    // and "O'Hara" leave two blanks in the copied name.
    f.txtFields[Box::boxFName].SetText("Annie ");  // typed, not yet saved

    ASSERT_EQ(f.mnuCopy.size(), 4);
    ASSERT_EQ(f.mnuCopy2.size(), 2);
    // The doubled ampersand is how Qt writes a literal one in a menu text; a single one would mark
    // a shortcut letter.
    EXPECT_EQ(f.mnuCopy[2]->text(), "Copy To Clipboard: Patient Name && Address");
    EXPECT_EQ(f.mnuCopy2[1]->text(), "Paste Patient Data from Clipboard");

    // Some entries are triggered, which also tests the connection to the handler, and others call
    // the handler by index.
    f.mnuCopy[0]->trigger();
    EXPECT_EQ(clip(), "Annie  O'Hara");
    f.mnuCopy_Click(1);
    EXPECT_EQ(clip(), "12 Elm St\r\nToronto, ON M5V 2T6\r\nCanada");
    f.mnuCopy2[0]->trigger();
    // Six parts although this patient has no work phone: the empty line stays, so the copy can be
    // pasted back.
    EXPECT_EQ(clip().split("\r\n").size(), 6);
    f.mnuCopy_Click(3);
    EXPECT_TRUE(clip().startsWith("Annie  O'Hara\r\nPatient ID: 42\r\nHealth Card: 3141592653 AB\r\n"));
    EXPECT_TRUE(clip().endsWith(f.txtFields[Box::boxHPhone].Text() + "\r\n"));

    // Any mouse button on the Copy button pops the menu up; a click by key does nothing.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Hidden first, so a menu left open by the previous button cannot pass for this one.
        f.mnuCopy0->hide();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), f.Command3->mapToGlobal(QPointF(5, 5)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(f.Command3, &press);
        EXPECT_TRUE(f.mnuCopy0->isVisible());
    }
    f.mnuCopy0->hide();
    // click() emits the button's signal without a mouse press, as a key would, so a menu tied to
    // the press stays closed.
    f.Command3->click();
    EXPECT_FALSE(f.mnuCopy0->isVisible());
}

TEST_F(CopyTest, PasteFillsTheAddressAndMarksTheShownPatient)
{
    // The two patients fill opposite fields: 42 has country and phones, 43 the address. The paste
    // therefore has to fill empty boxes and also empty filled ones.
    addPatient(42, "Ann", "O''Hara", "Country='Canada';HPhone='4165550101';WPhone='4165550202'");
    addPatient(43, "Bo", "Li", "Address='9 Oak Ave';City='Ottawa';Province='ON'");
    // The copy of a patient without country and phones, pasted into another.
    frmPatients& f = shown(43);
    f.mnuCopy2_Click(0);
    // Clearing before 42 is shown leaves nothing of 43 on the page, so "9 Oak Ave" can come from
    // the clipboard alone.
    f.ClearPage();
    display(f, 42);
    f.mnuCopy2_Click(1);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "Ann");  // names are never pasted
    EXPECT_EQ(f.txtFields[Box::boxAddress].Text(), "9 Oak Ave");
    EXPECT_EQ(f.txtFields[Box::boxCity].Text(), "Ottawa");
    EXPECT_EQ(f.txtFields[Box::boxProvince].Text(), "ON");
    // Empty parts of the block overwrite what 42 had; they do not mean "leave as it is".
    for (int box : {int(Box::boxPostalCode), int(Box::boxCountry), int(Box::boxHPhone), int(Box::boxWPhone)})
        EXPECT_EQ(f.txtFields[box].Text(), "") << box;
    // A box emptied by the paste is marked as changed just like a filled one, so that the blank
    // counts as an edit.
    for (int box : {int(Box::boxAddress), int(Box::boxCountry), int(Box::boxHPhone)})
        EXPECT_EQ(f.txtFields[box].Tag(), "!") << box;
    EXPECT_TRUE(f.Modified);
}

TEST_F(CopyTest, PasteOfAnotherTextWarnsAndChangesNothing)
{
    addPatient(42, "Ann", "O''Hara", "Address='12 Elm St';City='Toronto'");
    frmPatients& f = shown(42);
    // One line, seven lines, and six lines parted by LF alone: each misses the six CR LF parts
    // that the paste needs.
    for (const char* text : {"Just a line", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", "1\n2\n3\n4\n5\n6"}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        dialogs->clear();
        f.mnuCopy2_Click(1);
        ASSERT_EQ(dialogs->asked().size(), 1u) << text;
        EXPECT_EQ(dialogs->last().text, "Cannot paste information.\r\nPlease use the 'Copy to Clipboard: Name, "
                                        "Addr., Phone Num.' function first.");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_EQ(f.txtFields[Box::boxAddress].Text(), "12 Elm St");
        EXPECT_EQ(f.txtFields[Box::boxCity].Text(), "Toronto");
        // No mark either: a refused paste must not make the patient look edited.
        EXPECT_TRUE(f.txtFields[Box::boxCity].Tag().isEmpty());
    }
}

TEST_F(CopyTest, ExportWritesTheFindListQuoted)
{
    addPatient(1, "Ann", "Lee", "City='Ottawa';Province='ON';HealthNum='3141592653';VersionCode='AB'");
    addPatient(2, "Bob", "Ray", "City='Kingston';Province='ON'");
    // Quotes in the name and no card or city test the escaping and the empty columns in one row.
    addPatient(3, "Cy", "Roe \"Jr\"");
    frmPatients& f = open();
    f.ShowNames(QString());
    f.tabPatient.SetTab(Page::pageFind);
    // The heading row counts, so three patients make four rows.
    ASSERT_EQ(f.gridPatients->Rows(), 4);
    EXPECT_TRUE(f.cmdExport.isEnabled());

    const QString file = path("find.csv");
    // The answers are queued in the order of the dialogs: Yes to the question, then the file name
    // for the save dialog. The closing message is the third dialog.
    dialogs->answer(vbYes).answerText(file);
    f.cmdExport_Click();
    ASSERT_EQ(dialogs->asked().size(), 3u);
    EXPECT_EQ(dialogs->asked()[0].text, "Export Data?");
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(dialogs->asked()[1].kind, "save");
    EXPECT_EQ(dialogs->asked()[1].text, "Export Data");
    EXPECT_EQ(dialogs->last().text, "Successfully saved to text file.\r\n" + file);
    const QStringList lines = QString::fromUtf8(readFile(file)).split("\r\n");
    ASSERT_EQ(lines.size(), 5);  // four lines, each ended by CR LF
    EXPECT_EQ(lines[0], "Pat. ID,Name,HealthNumber,DOB,Location");
    // A value is quoted when it holds a comma or a quote, so the card number stays bare and the
    // empty DOB leaves two commas together.
    EXPECT_EQ(lines[1], "1,\"Lee, Ann\",3141592653 AB,,\"Ottawa, ON\"");
    // Inner quotes are doubled. The empty card number and version leave their joining blank,
    // unquoted; the empty city and province leave ", ", which is quoted for its comma.
    EXPECT_EQ(lines[3], "3,\"Roe \"\"Jr\"\", Cy\", ,,\", \"");
    EXPECT_EQ(lines[4], "");

    // Cancelled: "Error: 32755" and nothing written; No asks nothing more.
    QFile::remove(file);
    // The first export's file is gone by now, so the check below proves that the cancelled one
    // wrote none.
    dialogs->clear();
    dialogs->answer(vbYes).answerCancel();
    f.cmdExport_Click();
    EXPECT_EQ(dialogs->last().text, "Error: 32755");
    EXPECT_EQ(dialogs->last().icon(), vbCritical);
    EXPECT_FALSE(QFile::exists(file));
    dialogs->clear();
    dialogs->answer(vbNo);
    f.cmdExport_Click();
    EXPECT_EQ(dialogs->asked().size(), 1u);

    // Another page: the button is disabled and its click does nothing.
    f.tabPatient.SetTab(Page::pageGeneral);
    EXPECT_FALSE(f.cmdExport.isEnabled());
    dialogs->clear();
    // Called directly, past the disabled button, so the handler itself has to check the page.
    f.cmdExport_Click();
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CopyTest, AltEExportsOnlyFromTheFindPage)
{
    addPatient(1, "Ann", "Lee");
    frmPatients& f = open();
    f.ShowNames(QString());
    f.tabPatient.SetTab(Page::pageFind);
    // No ends the export at its first question, which is enough to see that the key arrived.
    dialogs->answer(vbNo);
    QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Export Data?");
    EXPECT_EQ(f.tabPatient.Tab(), int(Page::pageFind));

    // Elsewhere it exports nothing.
    f.tabPatient.SetTab(Page::pageGeneral);
    dialogs->clear();
    QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CopyTest, HealthCardCheckShowsTheStoredPatientAgainAndAsks)
{
    // Holds the card number, version code and force flag of each request, in the order sent.
    std::vector<std::tuple<QString, QString, bool>> requests;
    onWriteHCVRequest = [&requests](const QString& n, const QString& v, bool force) {
        requests.emplace_back(n, v, force);
    };
    addPatient(42, "Ann", "Lee",
               "HealthNum='3141592653';VersionCode='AB';Province='ON';DOB=#1980/2/3#;Sex='F';Address='1 Main';"
               "City='Ottawa';PostalCode='K1A 0A1';HPhone='6135550101'");
    setOption("Option27", "1");
    frmPatients& f = shown(42);
    f.Command4_Click();
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join("|").toStdString();
    ASSERT_EQ(requests.size(), 1u);
    // Nothing was edited, so there is no question and the request goes out unforced.
    EXPECT_EQ(requests[0], std::make_tuple(QString("3141592653"), QString("AB"), false));
    EXPECT_TRUE(f.Editing);
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "42");

    // Edited and saved: the check is forced.
    f.txtFields[Box::boxCity].SetText("Kanata");
    // Answers the save question that the edited city brings up before the check.
    dialogs->answer(vbYes);
    f.Command4_Click();
    EXPECT_EQ(value("Select City From patients Where PatientID=42"), "Kanata");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(std::get<2>(requests[1]));
}

TEST_F(CopyTest, HealthCardCheckOfAnEditThatFailsKeepsItAndSendsNothing)
{
    std::vector<QString> requests;
    onWriteHCVRequest = [&requests](const QString& n, const QString&, bool) { requests.push_back(n); };
    addPatient(42, "Ann", "Lee",
               "HealthNum='3141592653';VersionCode='AB';Province='ON';DOB=#1980/2/3#;Sex='F';Address='1 Main';"
               "City='Ottawa';PostalCode='K1A 0A1';HPhone='6135550101'");
    frmPatients& f = shown(42);
    // One off in the last digit from the number the other tests use, which is accepted.
    f.txtFields[Box::boxHealthNum].SetText("3141592654");  // fails the check digit
    f.Command4_Click();
    // The errors are the sole dialog: validation stops the save, and with it the request.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Errors");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(f.txtFields[Box::boxHealthNum].Text(), "3141592654");
    EXPECT_EQ(f.txtFields[Box::boxHealthNum].Tag(), "!");
    EXPECT_TRUE(f.Editing);

    // Saving declined: the edit stays on the page, nothing is sent.
    f.txtFields[Box::boxHealthNum].SetText("3141592653");
    f.txtFields[Box::boxCity].SetText("Kanata");
    dialogs->clear();
    dialogs->answer(vbNo);
    f.Command4_Click();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(f.txtFields[Box::boxCity].Text(), "Kanata");
    // The page shows Kanata while the database still holds Ottawa, so declining neither saved nor
    // reloaded.
    EXPECT_EQ(value("Select City From patients Where PatientID=42"), "Ottawa");
}

}  // namespace
