/*
 * Works the code manager form as a user would, through its buttons, tabs, lists and keys, and
 * checks what reaches the database, the grids, the dialogs and the printer. The editor that a
 * click opens is worked during that click, so its answers must be set up with answerEditor or a
 * runner of the test's own beforehand; dialog answers are queued ahead in the same way. Printing
 * goes to a recording device that SetUp puts in place of the printer, and the tests read its pages
 * afterwards. Rows written by SQL show in a list only once that list is read, so they are inserted
 * before the form opens or its tab is chosen, or the list is read again.
 */
#include "platform/printer/PrinterBackends.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "printing/modPrint.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reference/CodePrinting.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmOHIPCodes.h"
#include "reference/frmQuickCodes.h"
#include "tests/reference/CodesFixture.h"
#include "tests/support/PrintedLayout.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace {

// Adds to the code fixture a recording printer and a log of the editors shown. The log grows
// through a whole test, so its size also proves that no further editor opened.
class CodeActionsTest : public CodesTest {
protected:
    void SetUp() override
    {
        // The base goes first, and the recorder is then shared between the fixture and the global:
        // the code under test prints to it while the test keeps its own hold to read the pages.
        CodesTest::SetUp();
        recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
        PrinterSetupDC = recorder;
    }
    void TearDown() override
    {
        // These globals outlive a test, so they are emptied here, or the next test would start
        // with this one's device and title.
        PrinterSetupDC.reset();
        PrnDC.reset();
        PrnTitle.clear();
        CodesTest::TearDown();
    }
    // The editor shown next gets these boxes and is saved, or cancelled.
    void answerEditor(std::map<int, QString> boxes, bool save = true)
    {
        // The boxes and the choice are captured by value because the runner works after
        // answerEditor has returned. It stays installed for later editors too, until another
        // replaces it or the base TearDown removes it.
        SetModalFormRunner([this, boxes, save](Form& window) {
            auto* editor = qobject_cast<CodeEditor*>(&window);
            ASSERT_NE(editor, nullptr);
            editorsShown << window.objectName();
            for (const auto& [index, text] : boxes)
                editor->txtFields[index].SetText(text);
            // This editor has a separate description box, filled here from box 1. When a test
            // gives no text for box 1, whatever the editor loaded there is copied, so the two
            // agree at the save.
            if (auto* ohip = qobject_cast<frmOHIPCodes*>(editor))
                ohip->txtDesc.setPlainText(editor->txtFields[1].Text());
            (save ? editor->cmdSave : editor->cmdCancel).click();
        });
    }
    QStringList printedTexts() const
    {
        // Joins the texts of all pages of the last document only; earlier print jobs are left out.
        QStringList texts;
        for (const RecordedPage& page : recorder->lastDocument().pages)
            texts << page.texts();
        return texts;
    }
    QString exportFile() const
    {
        // Opened without the Text flag, so the CR LF line ends reach the comparison unchanged.
        QFile f(home() + QStringLiteral("!ServiceCodes.TXT"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    }
    std::shared_ptr<RecordingPrinterDC> recorder;
    QStringList editorsShown;
};

// --- adding and changing ------------------------------------------------------------------------

TEST_F(CodeActionsTest, AddingAServiceCodeWritesTheTypedRowAndListsIt)
{
    // B100 is there first so that the new A007 has to be listed ahead of it, in row 1 below the
    // header, and not just appended.
    addServiceCodes({QStringLiteral("B100")});
    frmCodes& f = open();
    answerEditor({{0, "A007"}, {1, "Assessment"}, {2, "33.70"}, {10, "1"}, {15, "2024/04/01"}});
    f.cmdAddNew.click();
    EXPECT_EQ(editorsShown, QStringList{"frmOHIPCodes"});
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From servicecodes Where ServiceCode='A007'"));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(QStringLiteral("Description")).toString(), QStringLiteral("Assessment"));
    EXPECT_EQ(rs->Fields(QStringLiteral("FeeGeneral")).value<Currency>().toFixed(2), QStringLiteral("33.70"));
    EXPECT_TRUE(rs->Fields(QStringLiteral("ReqDiagCode")).toBool());
    EXPECT_EQ(rs->Fields(QStringLiteral("DateStart")).toDate(), QDate(2024, 4, 1));
    // The end date and the maximum age were not typed; 1980-01-01 and 999 are the values a new row
    // has without them.
    EXPECT_EQ(rs->Fields(QStringLiteral("DateTerm")).toDate(), QDate(1980, 1, 1));
    EXPECT_EQ(rs->Fields(QStringLiteral("MaximumAge")).toInt(), 999);
    rs->Close();
    EXPECT_EQ(f.gridCodes[frmCodes::tabServiceCodes].TextMatrix(1, 0), QStringLiteral("A007"));
    EXPECT_EQ(f.CodeCount(frmCodes::tabServiceCodes), 2);
    EXPECT_FALSE(IsLoaded<frmOHIPCodes>());
}

// A box shows its whole text when scrolling it to either end shows the same.
bool ShowsWholeText(CoolBox& box)
{
    // Moving the cursor to the end scrolls a text that is too wide, so the two pictures differ; a
    // text that fits, or an empty one, gives the same picture twice.
    QLineEdit* line = box.textBox();
    line->setCursorPosition(int(line->text().size()));
    const QImage atEnd = line->grab().toImage();
    line->setCursorPosition(0);
    return line->grab().toImage() == atEnd;
}

TEST_F(CodeActionsTest, TheServiceCodeListAndItsEditorLookTheSameAfterASave)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("B100")});
    exec(QStringLiteral("Update servicecodes Set ReqDiagCode=True, Modifier=False"));
    frmCodes& f = open();
    FlexGrid& grid = f.gridCodes[frmCodes::tabServiceCodes];
    // The widths are taken before any editor opens, as the measure for the list after it is read
    // again.
    QList<int> opened;
    for (int c = 0; c < grid.Cols(); ++c)
        opened << grid.ColWidth(c);

    // Opened on a line, the editor stands in the middle of the screen and
    // shows the flags whole.
    QPoint editorCentre;
    QStringList flags;
    // A runner of its own replaces answerEditor, since place and flags can only be measured while
    // the editor is open. The cast to a reference throws if another form comes up.
    SetModalFormRunner([&](Form& window) {
        auto& editor = dynamic_cast<frmOHIPCodes&>(window);
        editorCentre = editor.frameGeometry().center();
        for (int i : {10, 11, 12, 13, 14, 22})
            if (!ShowsWholeText(editor.txtFields[i]))
                flags << QStringLiteral("%1 %2").arg(i).arg(editor.txtFields[i].Text());
        editor.cmdSave.click();
    });
    grid.SetRow(1);
    f.cmdOpen.click();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The centre of a rectangle is rounded to whole pixels, so one pixel off in each direction, a
    // distance of 2, still passes.
    EXPECT_LE((editorCentre - screenCentre).manhattanLength(), 2) << editorCentre.x() << "," << editorCentre.y();
    EXPECT_EQ(f.gridCodes[frmCodes::tabServiceCodes].TextMatrix(1, 22), QStringLiteral("False"));
    EXPECT_TRUE(flags.isEmpty()) << flags.join(QStringLiteral("; ")).toStdString();

    // A code added: the list read again keeps the widths it opened with.
    answerEditor({{0, "A007"}, {1, "Assessment"}});
    // A007 joins A001 and B100, which makes the three codes checked next.
    f.cmdAddNew.click();
    ASSERT_EQ(f.CodeCount(frmCodes::tabServiceCodes), 3);
    QList<int> after;
    for (int c = 0; c < grid.Cols(); ++c)
        after << grid.ColWidth(c);
    EXPECT_EQ(after, opened);
}

TEST_F(CodeActionsTest, ACancelledEditorWritesNothing)
{
    frmCodes& f = open();
    // With false the runner fills the box and then clicks Cancel, so a text was really typed and
    // dropped.
    answerEditor({{0, "A007"}}, false);
    f.cmdAddNew.click();
    EXPECT_EQ(count(QStringLiteral("servicecodes")), 0);
    // The table is still empty, so the label for an empty list stays in view.
    EXPECT_TRUE(f.lblNoCodes[frmCodes::tabServiceCodes].isVisible());
}

TEST_F(CodeActionsTest, ANewDefaultQuickCodeIsTheOnlyDefault)
{
    addServiceCodes({QStringLiteral("A007")});
    // OLD starts as the default, so adding NEW has a mark to take away.
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('OLD', 'A007A', 'Y')"));
    exec(QStringLiteral("Update quickservcodes Set FeePercent=100"));
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabQuickCodes);
    answerEditor({{0, "NEW"}, {1, "A007A"}, {4, "Yes"}});
    f.cmdAddNew.click();
    // "Yes" was typed, yet the row is found by 'Y': the answer is stored in its short form, and
    // OLD has lost its mark.
    EXPECT_EQ(column(QStringLiteral("Select QuickCode From quickservcodes Where IsDefault='Y'")), QStringList{"NEW"});
    EXPECT_EQ(gDefaultQuickCode, QStringLiteral("NEW"));
    EXPECT_EQ(column(QStringLiteral("Select NumServ From quickservcodes Where QuickCode='NEW'")), QStringList{"1"});
    EXPECT_EQ(f.CodeCount(frmCodes::tabQuickCodes), 2);
    EXPECT_TRUE(f.bQuickCodesChanged);

    // Editing another into the default does not clear this one.
    f.gridCodes[frmCodes::tabQuickCodes].SetRow(1);
    answerEditor({{4, "Y"}});
    f.cmdOpen.click();
    EXPECT_EQ(column(QStringLiteral("Select Count(*) From quickservcodes Where IsDefault='Y'")), QStringList{"2"});
}

TEST_F(CodeActionsTest, EditingKeepsTheCodeOfTheOpenedRow)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("A007")});
    frmCodes& f = open();
    f.gridCodes[frmCodes::tabServiceCodes].SetRow(2);
    // Z999 is typed over the code of A007. The save must drop it and still write the other boxes,
    // or the edit would rename the row.
    answerEditor({{0, "Z999"}, {1, "Changed"}, {2, "12.5"}});
    f.cmdOpen.click();
    // Ordered by code, the second description belongs to the edited row and the first shows that
    // A001 was not touched.
    EXPECT_EQ(column(QStringLiteral("Select Description From servicecodes Order By ServiceCode")),
              (QStringList{"Code A001", "Changed"}));
    EXPECT_EQ(f.gridCodes[frmCodes::tabServiceCodes].TextMatrix(2, 0), QStringLiteral("A007"));
    // 12.5 as typed comes back with two decimals.
    EXPECT_EQ(f.gridCodes[frmCodes::tabServiceCodes].TextMatrix(2, 2), QStringLiteral("12.50"));
}

TEST_F(CodeActionsTest, DirectCodesAreNumberedAndCityDefaultsMove)
{
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabDirectCodes);
    // Box 0, the code, is left alone: in an empty table the number given is 00001, padded to five
    // digits.
    answerEditor({{1, "Note"}, {2, "25"}});
    f.cmdAddNew.click();
    EXPECT_EQ(column(QStringLiteral("Select ServiceCode From servicecodesdirect")), QStringList{"00001"});
    EXPECT_TRUE(f.bDirectCodesChanged);

    // Inserted with the form already open, but before the city tab is chosen.
    exec(QStringLiteral("Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('K', 'Kingston', 'Y')"));
    f.tabCodes.SetTab(frmCodes::tabCityCodes);
    // The spaces round T and the small y are deliberate: the row must be stored as "T" and marked
    // 'Y' for the query below to find it, and K must lose its mark.
    answerEditor({{0, " T "}, {1, "toronto"}, {3, "y"}});
    f.cmdAddNew.click();
    EXPECT_EQ(column(QStringLiteral("Select QuickCode From quickcitycodes Where IsDefault='Y'")), QStringList{"T"});
    EXPECT_EQ(gDefaultCityCode, QStringLiteral("T"));

    // Facility codes have a change flag of their own, checked together with the row written.
    f.tabCodes.SetTab(frmCodes::tabFacilityCodes);
    answerEditor({{0, "H1"}, {1, "1234"}, {2, "General"}});
    f.cmdAddNew.click();
    EXPECT_TRUE(f.bFacilityCodesChanged);
    EXPECT_EQ(count(QStringLiteral("quickfaccodes")), 1);
}

TEST_F(CodeActionsTest, EnterInAListEditsItsLineAndTheQuickListsAreNotEdited)
{
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', 'Note', 25)"));
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D1', '250')"));
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabDirectCodes);
    FlexGrid& grid = f.gridCodes[frmCodes::tabDirectCodes];
    answerEditor({{2, "30.25"}});
    // The key only opens the editor from the grid itself, so the focus is put there first.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(editorsShown, QStringList{"frmServiceCodesDirect"});
    EXPECT_EQ(column(QStringLiteral("Select Fee From servicecodesdirect")), QStringList{"30.25"});
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("30.25"));
    EXPECT_TRUE(f.bDirectCodesChanged);

    // The runner from above is still installed, so an editor opened here by the button or the
    // double click would be logged and make the size 2.
    f.tabCodes.SetTab(frmCodes::tabQuickDiagCodes);
    f.cmdOpen.click();
    Q_EMIT f.gridCodes[frmCodes::tabQuickDiagCodes].DblClick();
    EXPECT_EQ(editorsShown.size(), 1) << "quick diagnostic codes are only added";
}

// --- printing -----------------------------------------------------------------------------------------

TEST_F(CodeActionsTest, PrintingAnEmptyListPrintsNothing)
{
    frmCodes& f = open();
    f.cmdPrint.click();
    EXPECT_EQ(dialogs->messages(), QStringList{"No quick codes to print."});
    // The message comes instead of a print job: not even an empty document is begun.
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(CodeActionsTest, PrintingTheDirectCodesAndTheCountLine)
{
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', 'Note', 1234.5)"));
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabDirectCodes);
    f.cmdPrint.click();
    const QStringList texts = printedTexts();
    // 1234.5 is 123450 cents; the expected text is made by the program's own currency format, so
    // the check doesn't fix a currency sign or separator.
    EXPECT_TRUE(texts.contains(FormatAsCurrency(Currency::fromCents(123450)))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 quick code(s)."))) << texts.join(u'|').toStdString();
}

TEST_F(CodeActionsTest, ALongServiceCodeListAsksFirst)
{
    QStringList codes;
    // Padded to three digits, A001 to A135, so that the codes are distinct and sort by number.
    for (int n = 1; n <= 135; ++n)
        codes << QStringLiteral("A%1").arg(n, 3, 10, QLatin1Char('0'));
    addServiceCodes(codes);
    frmCodes& f = open();
    // The question appears at 135 codes and, further down, no longer at 134, which pins the limit
    // between the two. No must leave the printer untouched.
    dialogs->answer(vbNo);
    f.cmdPrint.click();
    EXPECT_EQ(dialogs->messages(),
              QStringList{"This may take about 3 or more pages,\r\nare you sure you want to continue?"});
    EXPECT_TRUE(recorder->documents().empty());
    // Emptied so that asked() below speaks for the second print alone.
    dialogs->clear();
    exec(QStringLiteral("Delete From servicecodes Where ServiceCode='A135'"));
    // The row was deleted behind the form's back; without this the list would still hold 135 codes
    // and ask again.
    f.ReReadServiceCodes();
    f.cmdPrint.click();
    EXPECT_TRUE(dialogs->asked().empty()) << "134 lines: no question";
    EXPECT_TRUE(printedTexts().contains(QStringLiteral("134 code(s).")));
}

TEST_F(CodeActionsTest, EveryCodeListKeepsLongValuesAndLargeFeesApartAndWhole)
{
    recorder->setMeasuresWithFonts(true);
    // A fixed clock makes the print date in the title of the direct codes predictable.
    clock().setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // Long text and wide numbers fill neighbouring columns of one row, the case in which they
    // would run into each other or be cut.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
                        "FeeSpecialist, FeeAna, UnitsAna, FeeNonAna, UnitsNonAna) Values ('E078A', 'Chronic disease "
                        "assessment premium for a complex patient with several conditions', 12345.67, 99999.99, 999, "
                        "10000, 23456.78, 999, 34567.89, 999)"));
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, DiagCode, FeePercent, IsDefault) Values "
                        "('WWWWW', 'A007A,E078A,G365A,G538A,X091A', '401', 100, 'Y')"));
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', "
                        "'Completion of an insurance form for long-term care', 99999.99)"));
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('WWWWW', '401')"));
    exec(QStringLiteral("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('WWW', '1234', "
                        "'Niagara Health St Catharines')"));
    exec(QStringLiteral("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('WWW', '%1', '905', 'Y')")
             .arg(kLongCity));
    // For each tab, the texts that must be found unbroken on its page: the headers and, where they
    // are the risk, the widest values. 9999999 cents is the 99999.99 inserted above.
    const struct {
        int tab;
        QStringList whole;
    } lists[] = {
        {frmCodes::tabServiceCodes,
         {"Code", "General", "Assist.", "Spec.", "Anast.", "Non-anast.", "12345.67", "99999.99", "34567.89", "999"}},
        {frmCodes::tabQuickCodes, {"Quick Code", "Service Code(s)", "Diag. Code", "Fee Percent", "Default?"}},
        // The date of the title is the clock's.
        {frmCodes::tabDirectCodes,
         {"Service Code", "Description", "Fee", FormatAsCurrency(Currency::fromCents(9999999)),
          QStringLiteral("Direct (and Third Party) Service Codes - Print Date: ") + FormatShortDate(QDate(2026, 12, 14))}},
        {frmCodes::tabQuickDiagCodes, {"Quick Code", "Diagnostic Code"}},
        {frmCodes::tabFacilityCodes, {"Quick Code", "Facility Num.", "Description"}},
        {frmCodes::tabCityCodes, {"Quick Code", "City", "Phone Area", "Default?", kLongCity}},
    };
    frmCodes& f = open();
    for (const auto& list : lists) {
        SCOPED_TRACE(list.tab);
        // Each print starts from an empty recorder, so exactly one document shows that this tab
        // printed, once.
        recorder->clear();
        f.tabCodes.SetTab(list.tab);
        f.cmdPrint.click();
        ASSERT_EQ(recorder->documents().size(), 1u);
        EXPECT_EQ(LayoutProblems(recorder->lastDocument(), recorder->metrics(), list.whole,
                                 QStringLiteral("code list %1").arg(list.tab)),
                  "");
    }
    // In a larger print a narrow header breaks after its hyphen, never before a lone stop.
    const long size = gPrintFontSize;
    // The size is global, so the old one is put back right after the print and before the check,
    // and a failure there cannot carry 14 into other tests.
    gPrintFontSize = 14;
    recorder->clear();
    f.tabCodes.SetTab(frmCodes::tabServiceCodes);
    f.cmdPrint.click();
    gPrintFontSize = size;
    // The header that had to be whole in the loop, "Non-anast.", is now expected in two pieces,
    // "Non-" and "anast.", while the shorter ones stay whole.
    EXPECT_EQ(LayoutProblems(recorder->lastDocument(), recorder->metrics(),
                             {"General", "Assist.", "Spec.", "Anast.", "Non-", "anast."},
                             QStringLiteral("code list 0 in a larger print")),
              "");
}

// --- export and base units ----------------------------------------------------------------------------

TEST_F(CodeActionsTest, TheExportWritesValueListsInColumnOrder)
{
    // The values cover the rules of the format: a quote inside a text is doubled, 0.5 loses its
    // leading zero, 1234 gains two decimals, True becomes -1 and dates are quoted as
    // year/month/day.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
                        "FeeSpecialist, ReqDiagCode, DateStart, DateTerm, Sex) Values ('A007', 'Say \"ah\"', 0.5, "
                        "-12.5, 3, 1234, True, #2024/04/01#, #1980/01/01#, 'B')"));
    // Added second but expected first, as the export is ordered by code. Its unset columns show
    // the blanks: nothing between the commas for a number such as the units, a pair of quotes for
    // a text.
    addServiceCodes({QStringLiteral("A001")});
    frmCodes& f = open();
    // The export has no button here: a double click on the search label starts it.
    QTest::mouseDClick(f.lblFindCode, Qt::LeftButton);
    EXPECT_EQ(dialogs->messages(), QStringList{"Exported 2 Service Codes."});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    EXPECT_EQ(exportFile(),
              QStringLiteral("\"A001\",\"Code A001\",0,0,,0,0,,0,,0,0,0,0,0,\"\",\"\",\"\",\"\",,,\"\",0\r\n"
                             "\"A007\",\"Say \"\"ah\"\"\",.50,-12.50,3,1234.00,0,,0,,-1,0,0,0,0,\"2024/04/01\","
                             "\"1980/01/01\",\"\",\"\",,,\"B\",0\r\n"));
}

TEST_F(CodeActionsTest, AdjustAnaesthSetsWholeUnitsOnly)
{
    // Both fees are whole multiples of the values answered below: 46.32 / 11.58 = 4 and 29.30 /
    // 14.65 = 2, so both units change from 1.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeAssistant, UnitsAssistant, FeeAna, UnitsAna) "
                        "Values ('A001', 46.32, 1, 29.30, 1)"));
    // Neither fee gives units: 46.00 / 11.58 is about 3.97, not whole, and a fee of 0 gives none,
    // so 7 and 9 must stay.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeAssistant, UnitsAssistant, FeeAna, UnitsAna) "
                        "Values ('A002', 46.00, 7, 0, 9)"));
    SaveSetting(gAppName, QStringLiteral("Options"), QStringLiteral("EnableAna"), QStringLiteral("1"));
    frmCodes& f = open();
    // Answers are used in the order of the questions, the assistant's value first and the
    // anaesthetist's second. They equal the defaults offered.
    dialogs->answerText(QStringLiteral("11.58")).answerText(QStringLiteral("14.65"));
    f.cmdAdjustCode.click();
    EXPECT_EQ(dialogs->asked().at(0).text, QStringLiteral("Enter in modifier value for FeeAssistant"));
    EXPECT_EQ(dialogs->asked().at(0).defaultText, QStringLiteral("11.58"));
    EXPECT_EQ(dialogs->asked().at(1).defaultText, QStringLiteral("14.65"));
    EXPECT_EQ(column(QStringLiteral("Select UnitsAssistant From servicecodes Order By ServiceCode")),
              (QStringList{"4", "7"}));
    EXPECT_EQ(column(QStringLiteral("Select UnitsAna From servicecodes Order By ServiceCode")),
              (QStringList{"2", "9"}));

    // A value that is not a positive number changes nothing.
    for (const char* typed : {"0", "-3", "abc", ""}) {
        // Cleared in each round, so the size counts the messages of one bad answer and not of
        // those before it.
        dialogs->clear();
        dialogs->answerText(QString::fromLatin1(typed));
        f.cmdAdjustCode.click();
        EXPECT_EQ(dialogs->messages().size(), 1) << typed;
    }
    dialogs->clear();
    dialogs->answerCancel();
    f.cmdAdjustCode.click();
    // One question only: cancelling the first value ends the run before the second is asked.
    EXPECT_EQ(dialogs->asked().size(), 1u);
    // Checked once at the end, this covers the four bad answers and the cancel together: the units
    // are still those of the first run.
    EXPECT_EQ(column(QStringLiteral("Select UnitsAssistant From servicecodes Order By ServiceCode")),
              (QStringList{"4", "7"}));
}

}  // namespace
