/*
 * Drives the print setup window and its style dialog the way a user would, with clicks, keys and
 * scripted answers, and checks the results in the widgets, the layout array, the Reports table and
 * the stored settings. Edits go from the grid into ReportLayouts and set bChanged; Save then
 * writes them to the database, or to the print settings for the default entry. Styles travel as
 * one text of six parts separated by semicolons. Modal dialogs are handled by a callback that must
 * be set before the click that opens them.
 */
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/frmWorking.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/frmPrintSetup.h"
#include "printing/frmPrintStyle.h"
#include "printing/modReports.h"
#include "tests/printing/PrintFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

const QString kReport1 = QStringLiteral("Remittance Advice Report");

// Gives a test a new database, known print settings and an open print setup window. Entry 0 of its
// list is the default style and entry 1 the single report. Record 1 of ReportLayouts is that
// report's own row and records 2 to 14 are its columns, so grid row 7 belongs to record 8.
class PrintSetupTest : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        gExecOptions = dao::dbFailOnError;
        gPrintFontName = QStringLiteral("Arial");
        gPrintFontSize = 12;
        gPrintHeaderFontSize = 22;
        gPrintColor = 0;
        gPrintLineHeight = 1.2;
        gPrintSkipHeaderLines = 0;
        gMainDb = dao::Database::Create(path(QStringLiteral("medical.mdb")));
        // The new database has no Reports table yet, so the tests start from the built-in layouts.
        // They must be in place before the window is made, as it lists them.
        LoadReportLayouts();
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<frmPrintSetup>();
        form->Show(vbModeless);
    }
    void TearDown() override
    {
        // The callbacks capture locals of the test by reference, and those are gone by now, so the
        // runner is cleared before anything else. The window goes before the scripted dialogs and
        // the database it works with.
        SetModalFormRunner(nullptr);
        form.reset();
        dialogs.reset();
        if (gMainDb)
            gMainDb->Close();
        gMainDb.reset();
        PrintFixture::TearDown();
    }

    // Selecting an entry runs the window's own handler, which may first ask about unsaved changes
    // and put the selection back.
    void ChooseReport(int index) { form->lstReports.SelectItem(index); }

    // A real double-click on a cell of the grid (rows count the header row as 0).
    void DoubleClick(int row, int col)
    {
        FlexGrid& grid = form->grid;
        // The header row is not part of the model, so with one header row grid row 3 is model row
        // 2.
        const QRect cell = grid.visualRect(grid.model()->index(row - grid.headerRows(), col));
        // A failure here leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(cell.isValid()) << "cell " << row << "," << col << " is not on screen";
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The grid row of the column at that position of report 1.
    static int RowOf(long position) { return int(position); }
    QString Cell(int row, int col) const { return form->grid.TextMatrix(row, col); }

    // The filter is appended as it is and has to bring its own leading blank. A count query gives
    // one row even for an empty table, so no EOF check is needed.
    long TableCount(const QString& where = QString()) const
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From Reports") + where, dao::dbOpenSnapshot);
        const long n = rs->Fields(0).toInt();
        rs->Close();
        return n;
    }
    // The value is copied out before the recordset closes. A missing row gives an invalid
    // QVariant, which also reads as null, so a test for a Null field needs the row count as well.
    QVariant TableValue(long repId, const QString& field) const
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select %1 From Reports Where RepID=%2").arg(field).arg(repId), dao::dbOpenSnapshot);
        const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
        rs->Close();
        return v;
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<frmPrintSetup> form;
};

TEST_F(PrintSetupTest, OpensOnTheDefaultEntryAndListsTheReports)
{
    EXPECT_EQ(form->lstReports.ListCount(), 2);
    EXPECT_EQ(form->lstReports.List(0), QStringLiteral("Default Print Settings"));
    EXPECT_EQ(form->lstReports.List(1), kReport1);
    EXPECT_EQ(form->lReportID, 0);
    // The parts are font name, font size, header font size, colour, line height and blank top
    // lines, in the order of the dialog's fields 0 to 5.
    EXPECT_EQ(form->sDefStyle, QStringLiteral("Arial;12;22;0;1.2;0"));
    EXPECT_EQ(form->txtStyle.Text(), QStringLiteral("Arial, 12"));
    EXPECT_FALSE(form->grid.isVisible());

    ChooseReport(1);
    EXPECT_EQ(form->lReportID, 1);
    EXPECT_TRUE(form->grid.isVisible());
    EXPECT_EQ(form->txtStyle.Text(), QStringLiteral("(Use Default Print Settings)"));
    // The report has no style of its own yet, so the default one becomes its current style.
    EXPECT_EQ(form->sCurStyle, form->sDefStyle);
    ASSERT_EQ(form->grid.Rows(), 14) << "header row and 13 columns";
    // Row 7 shows number 8 because the report's own record takes number 1 ahead of its columns.
    const QStringList row7 = {QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("Patient Name"),
                              QStringLiteral("Name"), QStringLiteral("YES"), QStringLiteral("200"),
                              QStringLiteral("Left")};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(Cell(7, c), row7[c]) << "column " << c;
    EXPECT_EQ(Cell(1, 4), QStringLiteral("no"));
    EXPECT_EQ(Cell(10, 6), QStringLiteral("Right"));
    EXPECT_EQ(form->grid.Row(), 1);
    EXPECT_FALSE(form->bChanged);
}

TEST_F(PrintSetupTest, DescribeStyle)
{
    // Line height 1.2, no skipped lines and black are the normal values and are left out of the
    // description. The line height is compared as a number, so "1.20" is left out too, and a
    // colour without a known name becomes "Custom Color". A style of two parts is accepted.
    const struct { const char* style; const char* description; } cases[] = {
        {"Arial;12;22;255;1.5;2", "Arial, 12, Red (Line height 1.5) (Skip 2)"},
        {"Arial;12;22;0;1.2;0", "Arial, 12"},
        {"Times New Roman;10", "Times New Roman, 10"},
        {"Courier;9;22;x;y;z", "Courier, 9"},          // parts that are not numbers are passed over
        {"Arial;12;22;123;1.20;0", "Arial, 12, Custom Color"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frmPrintSetup::DescribeStyle(QString::fromLatin1(c.style)), QString::fromLatin1(c.description))
            << c.style;
}

TEST_F(PrintSetupTest, GridEditsAcceptAndRefuseAnswers)
{
    ChooseReport(1);
    const int account = RowOf(3);   // "Account Number": header "Account", width 110
    // Position 3 is record 4, since the report's own row comes first. The reference lets the test
    // see at the end what the edits stored.
    ReportLayoutRow& record = ReportLayouts[4];
    // A header may have 29 characters and no more, so these two lie on either side of the limit.
    const QString h29(29, u'h'), h30(30, u'x');

    struct Step {
        int col;
        std::optional<QString> answer;   // nullopt: the input box is cancelled; for columns 4 and 6 unused
        QString cellAfter;
        bool changes;
    };
    // The steps build on one another, and a refused or cancelled answer must show the cell of the
    // step before. A width has one to four digits once TAB and line breaks are dropped:
    // "12\t34\r\n" becomes 1234, while "12345", "-5", "1.5" and an empty answer are refused. A
    // double-click moves the alignment from Left to Right to Center and back to Left, and switches
    // the print cell between YES and no.
    const Step steps[] = {
        {3, h29, h29, true},
        {3, h30, h29, false},
        {3, std::nullopt, h29, false},           // Cancel keeps the header
        {3, QString(), QString(), true},         // an empty answer empties it
        {3, QStringLiteral("Pasted\tHead\r\ner"), QStringLiteral("PastedHeader"), true},   // TAB and line break dropped
        {3, QStringLiteral("Acct"), QStringLiteral("Acct"), true},
        {5, QStringLiteral("0"), QStringLiteral("0"), true},
        {5, QStringLiteral("12\t34\r\n"), QStringLiteral("1234"), true},
        {5, QStringLiteral("0120"), QStringLiteral("0120"), true},
        {5, QStringLiteral("12345"), QStringLiteral("0120"), false},
        {5, QStringLiteral("-5"), QStringLiteral("0120"), false},
        {5, QStringLiteral("1.5"), QStringLiteral("0120"), false},
        {5, QString(), QStringLiteral("0120"), false},
        {5, std::nullopt, QStringLiteral("0120"), false},
        {6, {}, QStringLiteral("Right"), true},
        {6, {}, QStringLiteral("Center"), true},
        {6, {}, QStringLiteral("Left"), true},
        {4, {}, QStringLiteral("no"), true},
        {4, {}, QStringLiteral("YES"), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("column %1, answer \"%2\"").arg(s.col).arg(s.answer.value_or("<cancel>")).toStdString());
        // Both are reset for each step, so the mark and the dialog count show the effect of this
        // step alone.
        form->bChanged = false;
        dialogs->clear();
        if (s.col == 3 || s.col == 5) {
            if (s.answer)
                dialogs->answerText(*s.answer);
            else
                dialogs->answerCancel();
        }
        DoubleClick(account, s.col);
        if (s.col == 3 || s.col == 5) {
            // The check has to stop the test when nothing was asked, because the next lines read
            // the last dialog.
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, s.col == 3 ? QStringLiteral("Header") : QStringLiteral("Width"));
            EXPECT_EQ(dialogs->last().text, s.col == 3 ? QStringLiteral("Enter new column header")
                                                       : QStringLiteral("Enter new column width"));
        }
        EXPECT_EQ(Cell(account, s.col), s.cellAfter);
        EXPECT_EQ(form->bChanged, s.changes);
    }
    EXPECT_TRUE(record.FieldHeader == QStringLiteral("Acct"));
    // The cell keeps "0120" as it was typed, while the record holds the number 120. Alignment 0 is
    // Left, where the three clicks end.
    EXPECT_EQ(record.FieldWidth, 120);
    EXPECT_EQ(record.FieldAlign, 0);
    EXPECT_TRUE(record.FieldPrinted);
    // The last step was a print cell, and the dialogs were cleared just before it.
    EXPECT_EQ(dialogs->asked().size(), 0u) << "the print cell asks nothing";

    // The name column and the header row change nothing.
    form->bChanged = false;
    DoubleClick(account, 2);
    QTest::mouseDClick(form->grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                       form->grid.horizontalHeader()->viewport()->rect().center());
    EXPECT_FALSE(form->bChanged);
    EXPECT_EQ(Cell(0, 4), QStringLiteral("Print?"));
    EXPECT_EQ(Cell(account, 2), QStringLiteral("Account Number"));
}

TEST_F(PrintSetupTest, FirstSaveCreatesTheTableWithAllRowsAndTheNextStartLoadsThem)
{
    // The table does not exist until the first save, which has to create it.
    ASSERT_FALSE(gMainDb->TableExists(QStringLiteral("Reports")));
    ChooseReport(1);
    dialogs->answerText(QStringLiteral("Patient"));
    DoubleClick(RowOf(7), 3);
    DoubleClick(RowOf(1), 4);   // "OHIP Claim Number" printed
    ASSERT_TRUE(form->bChanged);

    form->cmdSave.click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Report saved.")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    EXPECT_FALSE(form->bChanged);

    ASSERT_TRUE(gMainDb->TableExists(QStringLiteral("Reports")));
    // One row for the report and thirteen for its columns, with the columns that are not printed
    // saved as well.
    EXPECT_EQ(TableCount(), 14);
    EXPECT_EQ(TableValue(8, QStringLiteral("FieldHeader")).toString(), QStringLiteral("Patient"));
    EXPECT_EQ(TableValue(2, QStringLiteral("FieldPrinted")).toBool(), true);
    // The count above already shows that the row exists, so null here means an empty field and not
    // a missing row.
    EXPECT_TRUE(TableValue(1, QStringLiteral("FieldWidth")).isNull()) << "a header row keeps no width";
    EXPECT_TRUE(TableValue(1, QStringLiteral("FieldHeader")).isNull()) << "an empty style is left out";

    // The next start reads the table.
    LoadDefaultReportLayouts();
    LoadReportLayouts();
    ASSERT_EQ(ReportLayoutCount, 14);
    EXPECT_EQ(ReportLayouts[8].FieldHeader, QStringLiteral("Patient"));
    EXPECT_TRUE(ReportLayouts[2].FieldPrinted);
    EXPECT_EQ(ReportLayouts[13].FieldName, QStringLiteral("Paid Amount"));
    EXPECT_EQ(ReportLayouts[13].FieldLen, 6);
    EXPECT_EQ(ReportLayouts[1].FieldName, kReport1);

    // A second save rewrites the rows in place.
    dialogs->answerText(QStringLiteral("Pt. Name"));
    DoubleClick(RowOf(7), 3);
    form->cmdSave.click();
    // The count must stay at 14: a save that added its rows without removing the old ones would
    // leave 28.
    EXPECT_EQ(TableCount(), 14);
    EXPECT_EQ(TableValue(8, QStringLiteral("FieldHeader")).toString(), QStringLiteral("Pt. Name"));
}

TEST_F(PrintSetupTest, FailingInsertLeavesTheTableAsItWasAndKeepsTheChanges)
{
    ChooseReport(1);
    form->cmdSave.click();   // the table with the built-in rows
    ASSERT_EQ(TableCount(), 14);
    // Drops the "Report saved." message of the first save, so that the check for no messages below
    // speaks of the failing one.
    dialogs->clear();

    ErrorRecorder errors;
    dialogs->answerText(QStringLiteral("Acct"));
    // This edit is valid and lands in record 4, ahead of the record that fails, so it shows
    // whether rows already written are taken back.
    DoubleClick(RowOf(3), 3);
    // A row further down that the table cannot hold: its insert fails after
    // the rows before it were deleted and written again.
    ReportLayouts[8].FieldHeader = QString(120, u'N');
    form->cmdSave.click();

    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, dao::errFieldTooSmall);
    EXPECT_TRUE(errors.last().details.startsWith(QStringLiteral("Insert Into Reports"))) << errors.last().details.toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << "no \"Report saved.\"";
    EXPECT_TRUE(form->bChanged);
    // The transaction must be closed after the failure, with the table holding its old rows:
    // "Account" in row 4 although "Acct" was already written, and "Name" in row 8.
    EXPECT_FALSE(gMainDb->InTransaction());
    EXPECT_EQ(TableCount(), 14);
    EXPECT_EQ(TableValue(4, QStringLiteral("FieldHeader")).toString(), QStringLiteral("Account"));
    EXPECT_EQ(TableValue(8, QStringLiteral("FieldHeader")).toString(), QStringLiteral("Name"));

    // Closing still asks, and answering Yes to a save that fails keeps the window open.
    dialogs->answer(vbYes);
    form->cmdClose.click();
    EXPECT_TRUE(form->isVisible());
    // The second report comes from the save that Close tried after the Yes; it fails for the same
    // reason, so the window stays and the changes are kept.
    EXPECT_EQ(errors.reports.size(), 2u);
    EXPECT_TRUE(form->bChanged);
}

TEST_F(PrintSetupTest, FailingDeleteIsReportedAndStopsTheSave)
{
    ChooseReport(1);
    form->cmdSave.click();
    dialogs->clear();
    // An alignment click marks the report as changed without opening a dialog.
    DoubleClick(RowOf(3), 6);
    // A database that refuses every write.
    gMainDb->Close();
    // The same file is opened again so that it refuses writes, while the window keeps its grid and
    // its unsaved change.
    gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")), false, true);
    ErrorRecorder errors;
    form->cmdSave.click();
    // One error and no more shows that the save gave up at the first statement that failed, before
    // any insert was tried. Unlike a failed insert, this error carries no statement text in its
    // details.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, dao::errCannotUpdate);
    EXPECT_TRUE(errors.last().details.isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(form->bChanged);
    EXPECT_FALSE(gMainDb->InTransaction());
}

TEST_F(PrintSetupTest, SwitchingReportWithUnsavedChanges)
{
    ChooseReport(1);
    // The header input box is recorded as a dialog too, so the callers clear the list after this
    // edit and before they switch reports.
    auto change = [&] {
        dialogs->answerText(QStringLiteral("Changed"));
        DoubleClick(RowOf(7), 3);
        ASSERT_TRUE(form->bChanged);
    };
    auto expectQuestion = [&] {
        ASSERT_FALSE(dialogs->asked().empty());
        // The question is the first dialog; after a Yes, "Report saved." follows it, so the last
        // one would be the wrong one to look at.
        const AskedDialog& q = dialogs->asked().front();
        EXPECT_EQ(q.text, QStringLiteral("Report changed. Save?"));
        EXPECT_EQ(q.title, QStringLiteral("Save changes?"));
        EXPECT_EQ(q.buttons(), vbYesNoCancel);
        EXPECT_EQ(q.icon(), vbQuestion);
    };

    // Cancel: the grid stays on report 1 with its changes.
    change();
    dialogs->clear();
    dialogs->answer(vbCancel);
    ChooseReport(0);
    expectQuestion();
    EXPECT_EQ(form->lReportID, 1);
    EXPECT_TRUE(form->grid.isVisible());
    EXPECT_EQ(Cell(RowOf(7), 3), QStringLiteral("Changed"));
    EXPECT_TRUE(form->bChanged);
    // The click had already moved the selection to entry 0, so after Cancel the list must be put
    // back on the report that the grid still shows.
    EXPECT_EQ(form->lstReports.Text(), kReport1);

    // No: the changes that were never saved are gone.
    dialogs->clear();
    dialogs->answer(vbNo);
    ChooseReport(0);
    expectQuestion();
    EXPECT_EQ(form->lReportID, 0);
    EXPECT_FALSE(form->bChanged);
    // Answering No has to undo the edit in the array as well, or the change would show up again
    // when the report is next chosen. With no table saved yet, the built-in header returns.
    EXPECT_EQ(ReportLayouts[8].FieldHeader, QStringLiteral("Name"));
    ChooseReport(1);
    EXPECT_EQ(Cell(RowOf(7), 3), QStringLiteral("Name"));
    EXPECT_FALSE(gMainDb->TableExists(QStringLiteral("Reports")));

    // Yes: saved, then switched.
    change();
    dialogs->clear();
    dialogs->answer(vbYes);
    ChooseReport(0);
    expectQuestion();
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Report saved."));
    EXPECT_EQ(form->lReportID, 0);
    EXPECT_EQ(TableValue(8, QStringLiteral("FieldHeader")).toString(), QStringLiteral("Changed"));

    // Without changes nothing is asked, and Close hides the window.
    dialogs->clear();
    form->cmdClose.click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PrintSetupTest, ActivationKeepsTheUnsavedMark)
{
    ChooseReport(1);
    dialogs->answerText(QStringLiteral("Pt"));
    DoubleClick(RowOf(7), 3);
    // The event is sent straight to the window, with no need for a real change of focus.
    // Activation must not reload the grid, which would lose the edit, the mark and the current
    // row.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    EXPECT_TRUE(form->bChanged);
    EXPECT_EQ(Cell(RowOf(7), 3), QStringLiteral("Pt"));
    EXPECT_EQ(form->grid.Row(), RowOf(7));
}

TEST_F(PrintSetupTest, StyleChangeOfTheDefaultEntrySavesToTheSettingsWithoutAMessage)
{
    // The callback takes the place of the dialog's modal loop, so all its steps have run when the
    // click on cmdFont returns. The cast holds because cmdFont opens the style dialog.
    SetModalFormRunner([](Form& shown) {
        auto& style = static_cast<frmPrintStyle&>(shown);
        EXPECT_EQ(style.txtFields[0].Text(), QStringLiteral("Arial"));
        EXPECT_EQ(style.txtFields[3].Text(), QStringLiteral("Black"));
        style.txtFields[0].SetText(QStringLiteral("Times New Roman"));
        style.txtFields[1].SetText(QStringLiteral("10"));
        style.txtFields[4].SetText(QStringLiteral("1.5"));
        style.txtFields[5].SetText(QStringLiteral("2"));
        style.cmdSave.click();
    });
    form->cmdFont.click();
    // Header size 22 and colour 0 were not touched and must come through unchanged. The new text
    // is held in the window, marked as unsaved, until Save copies it to the print settings.
    EXPECT_EQ(form->sDefStyle, QStringLiteral("Times New Roman;10;22;0;1.5;2"));
    EXPECT_EQ(form->txtStyle.Text(), QStringLiteral("Times New Roman, 10 (Line height 1.5) (Skip 2)"));
    EXPECT_TRUE(form->bChanged);
    EXPECT_FALSE(IsLoaded<frmPrintStyle>());

    form->cmdSave.click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(form->bChanged);
    EXPECT_EQ(gPrintFontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(gPrintFontSize, 10);
    EXPECT_EQ(gPrintHeaderFontSize, 22);
    EXPECT_DOUBLE_EQ(gPrintLineHeight, 1.5);
    EXPECT_EQ(gPrintSkipHeaderLines, 2);
    form->cmdClose.click();
    EXPECT_TRUE(dialogs->asked().empty()) << "closing asks nothing";
}

TEST_F(PrintSetupTest, FontNameWithASemicolonIsRefusedAndTheStoredStyleStaysSixParts)
{
    const QString refusal = QStringLiteral("Font Name must not contain \";\" or control characters.\r\n");
    ChooseReport(1);
    // Counts the runs of the callback. Without it, a dialog that never opened would skip the
    // checks inside unnoticed.
    int shown = 0;
    SetModalFormRunner([&](Form& shown_) {
        auto& style = static_cast<frmPrintStyle&>(shown_);
        ++shown;
        style.txtFields[0].SetText(QStringLiteral("Arial;14"));
        style.cmdSave.click();
        // The refused save leaves the dialog open, so the same run can correct the name and save
        // again.
        EXPECT_TRUE(style.isVisible()) << "the dialog stays open";
        style.txtFields[0].SetText(QStringLiteral("Arial Narrow"));
        style.cmdSave.click();
    });
    form->cmdFont.click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs->messages(), QStringList({refusal}));
    EXPECT_EQ(ReportLayouts[1].FieldHeader, QStringLiteral("Arial Narrow;12;22;0;1.2;0"));
    dialogs->clear();
    form->cmdSave.click();
    EXPECT_EQ(dialogs->messages(), QStringList({"Report saved."}));
    const QString stored = TableValue(1, QStringLiteral("FieldHeader")).toString();
    EXPECT_EQ(stored, QStringLiteral("Arial Narrow;12;22;0;1.2;0"));
    // "Arial;14" as a name would have made seven parts and moved every later value one place
    // along.
    EXPECT_EQ(stored.split(u';').size(), 6);

    // The default entry: after a refused "Arial;14" and a Cancel nothing of the Print settings moves.
    ChooseReport(0);
    dialogs->clear();
    // This callback replaces the one above. Here the refused name is followed by Cancel, so no
    // part of the style may change.
    SetModalFormRunner([](Form& shown_) {
        auto& style = static_cast<frmPrintStyle&>(shown_);
        style.txtFields[0].SetText(QStringLiteral("Arial;14"));
        style.cmdSave.click();
        style.cmdCancel.click();
    });
    form->cmdFont.click();
    EXPECT_EQ(dialogs->messages(), QStringList({refusal}));
    // The default style is still Arial, so the style saved for the report has not leaked into it.
    EXPECT_EQ(form->sDefStyle, QStringLiteral("Arial;12;22;0;1.2;0"));
    form->cmdSave.click();
    SaveAllSettings();
    // Colour and line height are stored with a leading blank, as Visual Basic's Str writes numbers
    // that are not negative, and the other values without one.
    const struct { const char* key; const char* value; } print[] = {
        {"FontName", "Arial"}, {"FontSize", "12"}, {"HeaderFontSize", "22"},
        {"PrintColor", " 0"}, {"LineHeight", " 1.2"}, {"SkipHeaderLines", "0"},
    };
    for (const auto& p : print)
        EXPECT_EQ(GetSetting(QStringLiteral("Norv"), QStringLiteral("Print"), QString::fromLatin1(p.key)),
                  QString::fromLatin1(p.value)) << p.key;
}

TEST_F(PrintSetupTest, NonsenseStoredPrintValuesFallBackToTheDefaultsOnLoad)
{
    struct Case {
        const char* key;
        const char* stored;
        QString style;   // the default style text the window then builds
    } const cases[] = {
        {"FontSize", "-5", "Arial;12;22;0;1.2;0"},
        {"FontSize", "65", "Arial;12;22;0;1.2;0"},
        {"FontSize", "64", "Arial;64;22;0;1.2;0"},
        {"HeaderFontSize", "2147483647", "Arial;12;22;0;1.2;0"},
        {"HeaderFontSize", "1", "Arial;12;1;0;1.2;0"},
        {"PrintColor", "99999999999", "Arial;12;22;0;1.2;0"},
        {"PrintColor", "-1", "Arial;12;22;0;1.2;0"},
        {"PrintColor", "16777215", "Arial;12;22;16777215;1.2;0"},
        {"LineHeight", "-3.5", "Arial;12;22;0;1.2;0"},
        {"LineHeight", "0.5", "Arial;12;22;0;1.2;0"},
        {"LineHeight", "5", "Arial;12;22;0;1.2;0"},
        {"LineHeight", "4.99", "Arial;12;22;0;4.99;0"},
        {"SkipHeaderLines", "100000", "Arial;12;22;0;1.2;0"},
        {"SkipHeaderLines", "99", "Arial;12;22;0;1.2;99"},
        {"FontName", "Arial;14", "Arial;12;22;0;1.2;0"},
        {"FontName", "Times New Roman", "Times New Roman;12;22;0;1.2;0"},
    };
    const struct { const char* key; const char* value; } defaults[] = {
        {"FontName", "Arial"}, {"FontSize", "12"}, {"HeaderFontSize", "22"},
        {"PrintColor", "0"}, {"LineHeight", "1.2"}, {"SkipHeaderLines", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // All six values are written again before the tested one, so that nonsense from the case
        // before cannot affect this one.
        for (const auto& d : defaults)
            SaveSetting(QStringLiteral("Norv"), QStringLiteral("Print"), QString::fromLatin1(d.key),
                        QString::fromLatin1(d.value));
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("Print"), QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
        LoadAllSettings();
        // A second window is used because the fixture's own one built its style text before these
        // settings were loaded.
        frmPrintSetup setup;
        setup.Load();
        EXPECT_EQ(setup.sDefStyle, c.style);

        // What a report prints with.
        BeginPrint(QString());
        ApplyPrintSettings();
        EXPECT_GE(PrnFontSize, 1);
        EXPECT_LE(PrnFontSize, 64);
        EXPECT_GE(PrnTopLines, 0);
        EXPECT_LE(PrnTopLines, 99);
        EXPECT_GE(PrnColor, 0);
        EXPECT_LE(PrnColor, 0xFFFFFF);
        EndPrintNoFooter();
        // The next case begins a job of its own and needs the recorder in PrnDC again.
        PrnDC = recorder;
    }
}

TEST_F(PrintSetupTest, StyleDialogOpensCentredOverPrintSetup)
{
    form->Move(1500, 1200);
    int shown = 0;
    SetModalFormRunner([&](Form& dialog) {
        ++shown;
        // The middles of the two windows are compared, so the check holds whatever size the dialog
        // has.
        EXPECT_NEAR(dialog.Left() + dialog.Width() / 2.0, form->Left() + form->Width() / 2.0, 30);
        EXPECT_NEAR(dialog.Top() + dialog.Height() / 2.0, form->Top() + form->Height() / 2.0, 30);
        static_cast<frmPrintStyle&>(dialog).cmdCancel.click();
    });
    form->cmdFont.click();
    EXPECT_EQ(shown, 1);
}

TEST_F(PrintSetupTest, StyleChangeOfAReportGoesToItsHeaderRow)
{
    ChooseReport(1);
    SetModalFormRunner([](Form& shown) {
        auto& style = static_cast<frmPrintStyle&>(shown);
        style.txtFields[1].SetText(QStringLiteral("9"));
        style.cmdSave.click();
    });
    form->cmdFont.click();
    // The report had no style, so the dialog started from the default one; changing the size alone
    // stores all six parts in the report's own record.
    EXPECT_EQ(ReportLayouts[1].FieldHeader, QStringLiteral("Arial;9;22;0;1.2;0"));
    EXPECT_EQ(form->txtStyle.Text(), QStringLiteral("Arial, 9"));
    EXPECT_TRUE(form->bChanged);

    SetModalFormRunner([](Form& shown) { static_cast<frmPrintStyle&>(shown).cmdCancel.click(); });
    form->bChanged = false;
    form->cmdFont.click();
    EXPECT_FALSE(form->bChanged);
    EXPECT_EQ(ReportLayouts[1].FieldHeader, QStringLiteral("Arial;9;22;0;1.2;0"));
}

TEST_F(PrintSetupTest, PrinterSetupChoosesTheDeviceContext)
{
    auto other = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Front Desk"));
    // The old list has to be gone before the new one is made. A plain assignment would build the
    // new one first and destroy the old one after it, and the end of the old could undo the new.
    printers.reset();
    printers = std::make_unique<ScopedInstalledPrinters>(
        std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Recorder"), recorder),
                                      InstalledPrinter(QStringLiteral("Front Desk"), other)},
        0);
    dialogs->answerCancel();
    form->cmdPrintSetup.click();
    // Cancel must leave the choice empty and not pick the first printer in the list.
    EXPECT_FALSE(PrinterSetupDC);
    EXPECT_EQ(dialogs->last().choices, (QStringList{QStringLiteral("Recorder"), QStringLiteral("Front Desk")}));

    dialogs->answerText(QStringLiteral("Front Desk"));
    form->cmdPrintSetup.click();
    EXPECT_EQ(PrinterSetupDC, other);
    dialogs->answerText(QStringLiteral("Gone Printer"));   // not installed: nothing changes
    form->cmdPrintSetup.click();
    EXPECT_EQ(PrinterSetupDC, other);
}

TEST_F(PrintSetupTest, TestPageOfReport1PrintsTenRowsOfNineColumns)
{
    PrinterSetupDC = recorder;
    ChooseReport(1);
    int shownAgain = 0;
    // After the test page the setup window is shown again as a modal form, so the callback
    // receives the fixture's own window and not a dialog.
    SetModalFormRunner([&](Form& shown) {
        EXPECT_EQ(&shown, form.get());
        ++shownAgain;
    });
    form->cmdTest.click();
    EXPECT_EQ(shownAgain, 1);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    ASSERT_EQ(doc().pages.size(), 1u);
    QStringList texts;
    for (const RecordedItem& item : page().items)
        if (item.kind == RecordedItem::Text)
            texts << item.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Corvantile Sample Remittance Advice Report")));
    EXPECT_TRUE(texts.contains(QStringLiteral("This is for demo/testing purposes only, used to check the print layout.")));
    EXPECT_EQ(texts.filter(QStringLiteral("Printing finished ")).size(), 1);
    // The pattern is anchored to the whole text, so eight digits inside a ten-digit health number
    // do not count.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^[0-9]{8}$"))).size(), 10) << "account numbers";
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^[0-9]{10}$"))).size(), 10) << "health numbers";
    // The year must not touch other digits, so a number that happens to contain 2025 is not taken
    // for a date.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("(^|\\D)2025(\\D|$)"))).size(), 10) << "one service date a row, all of the next year";
    // Ten rows with two money columns, billed and paid, make 20 amounts.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^\\$[0-9,]+\\.[0-9]{2}$"))).size(), 20);
    EXPECT_TRUE(texts.contains(QStringLiteral("Account")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Exp.")));
    EXPECT_TRUE(texts.filter(QStringLiteral("Claim")).isEmpty()) << "columns not printed stay off";
}

// --- the style dialog ------------------------------------------------------------------------

class PrintStyleTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        style = std::make_unique<frmPrintStyle>();
        style->Load();
        style->InitSettings(QStringLiteral("Arial;12;22;0;1.2;0"));
    }
    void TearDown() override
    {
        style.reset();
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<frmPrintStyle> style;
};

TEST_F(PrintStyleTest, SaveListsEveryFailingFieldInOneMessage)
{
    const QString fontSize = QStringLiteral("Font Size must be a number between 1 and 64.");
    const QString lineNumber = QStringLiteral("Line Height must be a number.");
    const QString lineLow = QStringLiteral("Line Height must be greater than 0.5.");
    const QString lineHigh = QStringLiteral("Line Height must be smaller than 5.");
    const QString skip = QStringLiteral("'Skip Lines' must be a number between 0 and 99.");
    // An empty message means that the value is accepted. Sizes run from 1 to 64 and skipped lines
    // from 0 to 99 with both ends allowed, while a line height must lie strictly between 0.5 and
    // 5.
    const struct { int field; const char* value; QString message; } cases[] = {
        {1, "1", {}}, {1, "64", {}}, {1, "0", fontSize}, {1, "65", fontSize}, {1, "00", fontSize}, {1, "", fontSize},
        {2, "65", QStringLiteral("Header Font Size must be a number between 1 and 64.")},
        {4, "0.5", lineLow}, {4, "5", lineHigh}, {4, "0.51", {}}, {4, "4.99", {}}, {4, "abc", lineNumber},
        {5, "0", {}}, {5, "99", {}}, {5, "x", skip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("field %1 = \"%2\"").arg(c.field).arg(QLatin1String(c.value)).toStdString());
        style->InitSettings(QStringLiteral("Arial;12;22;0;1.2;0"));
        style->txtFields[c.field].SetText(QString::fromLatin1(c.value));
        // Made anew for each case, so the count of asked dialogs starts at zero.
        ScriptedDialogs dialogs;
        // Neither Save nor Cancel sets 0, so finding it afterwards shows that the refused save
        // gave no answer.
        style->iAnswer = 0;
        // An accepted save hides the dialog, so it is shown again for each case.
        style->Show(vbModeless);
        style->cmdSave.click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.asked().empty());
            EXPECT_EQ(style->iAnswer, 1);
            EXPECT_FALSE(style->isVisible());
        } else {
            ASSERT_EQ(dialogs.asked().size(), 1u);
            EXPECT_EQ(dialogs.last().text, c.message + QStringLiteral("\r\n"));
            EXPECT_EQ(dialogs.last().title, QStringLiteral("Error"));
            EXPECT_EQ(dialogs.last().icon(), vbExclamation);
            EXPECT_EQ(style->iAnswer, 0);
            EXPECT_TRUE(style->isVisible()) << "the dialog stays open";
        }
    }

    const QString crlf = QStringLiteral("\r\n");
    // Four of the six fields are wrong here. Their messages come in field order and each ends with
    // a line break, the last one included.
    style->InitSettings(QStringLiteral("Arial;0;99;0;9;x"));
    EXPECT_EQ(style->ValidationMessages(),
              fontSize + crlf + QStringLiteral("Header Font Size must be a number between 1 and 64.") + crlf + lineHigh
                  + crlf + skip + crlf);
}

TEST_F(PrintStyleTest, FontNamesThatWouldSplitTheStyleTextAreRefused)
{
    const QString refusal = QStringLiteral("Font Name must not contain \";\" or control characters.");
    const struct { QString font; bool accepted; } cases[] = {
        {QStringLiteral("Arial;14"), false},
        {QStringLiteral(";"), false},
        {QStringLiteral("Ari\tal"), false},
        {QStringLiteral("Arial\r\n"), false},
        {QStringLiteral("Arial Narrow"), true},
        {QStringLiteral("Times New Roman"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.toStdString());
        style->InitSettings(QStringLiteral("Arial;12;22;0;1.2;0"));
        style->txtFields[0].SetText(c.font);
        // The font name is checked first, so its message stands at the start whatever the other
        // fields hold.
        EXPECT_EQ(style->ValidationMessages().startsWith(refusal), !c.accepted);
    }
    style->txtFields[0].SetText(QStringLiteral("Arial;14"));
    style->txtFields[1].SetText(QStringLiteral("0"));
    EXPECT_EQ(style->ValidationMessages(),
              refusal + QStringLiteral("\r\nFont Size must be a number between 1 and 64.\r\n"));
}

TEST_F(PrintStyleTest, SaveBuildsTheStyleTextAndCancelLeavesIt)
{
    // The dialog shows the parts as they were stored, even "1,5", so the test puts in "1.5" before
    // it saves.
    style->InitSettings(QStringLiteral("Courier;9;14;255;1,5;3"));
    EXPECT_EQ(style->txtFields[0].Text(), QStringLiteral("Courier"));
    EXPECT_EQ(style->txtFields[4].Text(), QStringLiteral("1,5"));
    style->txtFields[4].SetText(QStringLiteral("1.5"));
    style->cmdSave.click();
    EXPECT_EQ(style->iAnswer, 1);
    EXPECT_EQ(style->sStyle, QStringLiteral("Courier;9;14;255;1.5;3"));
    style->cmdCancel.click();
    // Cancel after a save still changes iAnswer to 2, so the last button pressed decides.
    EXPECT_EQ(style->iAnswer, 2);
}

TEST_F(PrintStyleTest, ColourShowsItsNameAndHexTooltipAndComesFromTheChooser)
{
    style->InitSettings(QStringLiteral("Arial;12;22;255;1.2;0"));
    EXPECT_EQ(style->txtFields[3].Text(), QStringLiteral("Red"));
    // The tooltip lists red, green and blue in that order, although red is the low byte of the
    // number: 255 is "FF 00 00".
    EXPECT_EQ(style->lblColor.toolTip(), QStringLiteral("FF 00 00"));
    EXPECT_EQ(style->Color(), 255);

    ScriptedDialogs dialogs;
    dialogs.answerColor(QColor(0, 0, 255));
    QTest::mousePress(&style->lblColor, Qt::LeftButton);
    EXPECT_EQ(style->txtFields[3].Text(), QStringLiteral("Blue"));
    EXPECT_EQ(style->lblColor.toolTip(), QStringLiteral("00 00 FF"));

    dialogs.answerCancel();   // cancelling keeps the colour
    style->Show(vbModeless);
    // A key pressed in the colour field opens the chooser instead of being typed, just as a press
    // on the colour label does.
    QTest::keyClick(style->txtFields[3].textBox(), Qt::Key_A, Qt::NoModifier);
    // Blue is still set after the cancelled chooser: 255 * 65536 = 16711680.
    EXPECT_EQ(style->Color(), 16711680);
    EXPECT_EQ(dialogs.asked().size(), 2u);

    dialogs.answerColor(QColor(0x12, 0x34, 0x56));
    QTest::keyClick(style->txtFields[3].textBox(), Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(style->txtFields[3].Text(), QStringLiteral("Custom Color"));
    EXPECT_EQ(style->lblColor.toolTip(), QStringLiteral("12 34 56"));
    style->cmdSave.click();
    // The colour goes back into the style with red as the low byte: 18 + 52 * 256 + 86 * 65536 =
    // 5649426.
    EXPECT_EQ(style->sStyle, QStringLiteral("Arial;12;22;%1;1.2;0").arg(0x12 + 0x34 * 256 + 0x56 * 65536));
}

TEST_F(PrintStyleTest, PlusAndMinusStepNumbersAndAreNeverTyped)
{
    style->Show(vbModeless);
    // Plus and minus step whole numbers by one and stop at the ends of the field. In a field
    // holding 1.2, a font name or nothing they do nothing and are not typed either. The last case
    // shows that a digit is still typed as usual.
    const struct { int field; const char* before; char key; const char* after; } cases[] = {
        {1, "12", '+', "13"}, {1, "12", '-', "11"}, {5, "0", '-', "0"}, {2, "22", '-', "21"},
        {5, "99", '+', "99"},   // 100 does not fit the field
        {4, "1.2", '+', "1.2"}, {0, "Arial", '-', "Arial"}, {1, "", '+', ""},
        {1, "1", '5', "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("field %1 \"%2\" key %3").arg(c.field).arg(QLatin1String(c.before)).arg(QLatin1Char(c.key)).toStdString());
        CoolBox& box = style->txtFields[c.field];
        box.SetText(QString::fromLatin1(c.before));
        box.SetFocus();
        // The digit case needs the cursor at the end, or "1" and 5 could become "51" and not "15".
        box.textBox()->setCursorPosition(int(box.Text().size()));
        QTest::keyClicks(box.textBox(), QString(QLatin1Char(c.key)));
        EXPECT_EQ(box.Text(), QString::fromLatin1(c.after));
    }
}

TEST_F(PrintStyleTest, UpAndDownMoveBetweenFields)
{
    style->Show(vbModeless);
    // Qt reports focus for a widget just while its window is active, so the checks below depend on
    // this call.
    QApplication::setActiveWindow(style.get());
    style->txtFields[1].SetFocus();
    QTest::keyClick(style->txtFields[1].textBox(), Qt::Key_Down);
    EXPECT_TRUE(style->txtFields[2].textBox()->hasFocus());
    // Two steps up lead from field 2 over field 1 to field 0.
    QTest::keyClick(style->txtFields[2].textBox(), Qt::Key_Up);
    QTest::keyClick(style->txtFields[1].textBox(), Qt::Key_Up);
    EXPECT_TRUE(style->txtFields[0].textBox()->hasFocus());
    QTest::keyClick(style->txtFields[0].textBox(), Qt::Key_Up);   // nothing above the first field
    EXPECT_TRUE(style->txtFields[0].textBox()->hasFocus());
}

}  // namespace
