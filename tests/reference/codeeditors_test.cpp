/*
 * Drives the code editors directly: a test takes a form from FormInstance, writes texts into its
 * numbered boxes, then calls the form's check or clicks Save. The check answers twice, with a bool
 * and with one message box that gathers its faults, and several checks also write defaults or
 * tidied texts back into the boxes. problems() reads that message and clears it, so it has to be
 * called after a refused check and before the next one. A form keeps its boxes between uses, which
 * is why the table-driven tests unload it before each case.
 */
#include "core/Conversions.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmOHIPCodes.h"
#include "reference/frmQuickCodes.h"
#include "tests/reference/CodesFixture.h"

#include <QTest>

namespace {

// Shares the reading of the message box and the access to the numbered boxes among the editor
// tests. The boxes are addressed by index because the forms keep them in one array, and the same
// index means different things on different forms.
class CodeEditorTest : public CodesTest {
protected:
    // The one message a check showed, its lines without their ends; empty when none.
    QStringList problems()
    {
        const QStringList shown = dialogs->messages();
        // Two boxes in a row are already wrong: faults found together have to be joined as lines
        // of a single message. The check does not stop the test, so the first message is still
        // compared below.
        EXPECT_LE(shown.size(), 1);
        if (shown.isEmpty())
            return {};
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
        // A message that ends in a line break leaves an empty last piece, so "Invalid Fee.\r\n"
        // splits into "Invalid Fee." and "". Only that one piece is dropped; an empty line in the
        // middle would stay and show up as a difference.
        QStringList lines = shown.first().split(QStringLiteral("\r\n"));
        if (lines.last().isEmpty())
            lines.removeLast();
        // Forgets the message, so the next call reports only what was shown after this one.
        // Without it a second check in the same test would count two messages.
        dialogs->clear();
        return lines;
    }
    // Boxes missing from the map keep the text they had. A test that fills the same form twice
    // must therefore name again each box whose old text would matter.
    static void fill(CodeEditor& editor, const std::map<int, QString>& boxes)
    {
        for (const auto& [index, text] : boxes)
            editor.txtFields[index].SetText(text);
    }
    static QString box(CodeEditor& editor, int index) { return editor.txtFields[index].Text(); }
};

// --- service codes -------------------------------------------------------------------------

TEST_F(CodeEditorTest, AnEmptyNewServiceCodeGetsOnlyTheCodeLineAndEveryDefault)
{
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    // Marks the code as a new one, so the check also searches the stored codes for it.
    f.CheckDuplicates = true;
    EXPECT_FALSE(f.InputValidation());
    EXPECT_EQ(problems(), QStringList{"Invalid service code."});
    // The defaults are written into the boxes by the check itself, and this happens even though it
    // refuses the form for its missing code. The user therefore sees them as soon as the message
    // is closed.
    const std::map<int, QString> defaults = {
        {2, "0"}, {3, "0"}, {4, "1"}, {5, "0"}, {6, "0"}, {7, "1"}, {8, "0"}, {9, "1"}, {10, "0"}, {11, "0"},
        {12, "0"}, {13, "0"}, {14, "0"}, {19, "0"}, {20, "999"}, {21, "B"}, {22, "0"}};
    for (const auto& [index, value] : defaults)
        EXPECT_EQ(box(f, index), value) << index;
    // The dates go through FormatShortDate because the boxes hold them in the short date form, not
    // in a fixed spelling.
    EXPECT_EQ(box(f, 15), FormatShortDate(QDate(1980, 1, 1)));
    EXPECT_EQ(box(f, 16), FormatShortDate(QDate(1980, 1, 1)));
    EXPECT_EQ(box(f, 17), QString()) << "no default";
}

TEST_F(CodeEditorTest, ServiceCodeChecks)
{
    // Only A007 is stored, so it is the one code in the table below that can be reported as
    // existing.
    addServiceCodes({QStringLiteral("A007")});
    // Each case gives only the boxes that differ from an empty form, and an empty line list means
    // that the check must pass. In the case with units 1.5 and fee 12.50 only the units are
    // refused, since they must be whole. The case with a bad start date and a bad minimum age
    // expects two lines, which shows that checking goes on after the first fault.
    const struct {
        const char* code;
        bool isNew;
        std::map<int, QString> boxes;
        QStringList lines;
    } cases[] = {
        {"A008", true, {}, {}},
        {"A07", true, {}, {"Invalid service code."}},
        {"AA07", true, {}, {"Invalid service code."}},
        {"1007", true, {}, {"Invalid service code."}},
        {"A007", true, {}, {"This service code already exists."}},
        {"A007", false, {}, {}},  // a change: no search
        {"A008", true, {{4, "1.5"}, {2, "12.50"}}, {"'1.5' is not a valid value for units."}},
        {"A008", true, {{3, "abc"}}, {"'abc' is not a valid fee."}},
        {"A008", true, {{21, "X"}}, {"Invalid letter for sex safeguard (must be B,M or F)."}},
        {"A008", true, {{15, "2024/13/45"}, {19, "x"}}, {"Invalid Start Date.", "Invalid Minimum Age."}},
        // Values the columns cannot take are refused before the write.
        {"A008", true, {{7, "99999"}}, {"'99999' is not a valid value for units."}},
        {"A008", true, {{10, "maybe"}}, {"'maybe' is not a valid value for Diagnostic Code (must be 0 or 1)."}},
        {"A008", true, {{22, "x"}}, {"'x' is not a valid value for Modifier (must be 0 or 1)."}},
        {"A008", true, {{11, "True"}, {12, "-1"}, {13, "No"}}, {}},
    };
    for (const auto& c : cases) {
        // The previous check has filled in defaults and the previous case its own texts. A new
        // form keeps them out of this case.
        UnloadForm<frmOHIPCodes>();
        frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
        // With this off, the stored A007 passes, as it must when an existing code is being
        // changed.
        f.CheckDuplicates = c.isNew;
        f.txtFields[0].SetText(QString::fromLatin1(c.code));
        fill(f, c.boxes);
        // Ties the two answers together: the check returns true exactly when no line is expected.
        EXPECT_EQ(f.InputValidation(), c.lines.isEmpty()) << c.code;
        EXPECT_EQ(problems(), c.lines) << c.code;
    }
}

TEST_F(CodeEditorTest, SexIsTypedInCapitalsAndTheDescriptionIsCutOnSave)
{
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    f.Show();
    f.txtFields[0].SetText(QStringLiteral("A001"));
    f.txtFields[21].SetFocus();
    // Real key strokes are sent here because the capitals are expected as a result of typing.
    QTest::keyClicks(f.txtFields[21].textBox(), QStringLiteral("f"));
    EXPECT_EQ(box(f, 21), QStringLiteral("F"));
    // The text is longer than the 255 characters the description may have. Saving copies it from
    // txtDesc into box 1, where the cut text is read back below.
    f.txtDesc.setPlainText(QString(300, u'd'));
    f.cmdSave.click();
    // A Tag of "1" tells the opener that the form was saved; Cancel leaves "2" instead.
    EXPECT_EQ(f.Tag, QStringLiteral("1"));
    EXPECT_EQ(box(f, 1).size(), 255);
    EXPECT_TRUE(problems().isEmpty());
}

TEST_F(CodeEditorTest, ArrowsStopAtTheEndsAndCancelLeavesTagTwo)
{
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    f.Show();
    // QApplication::focusWidget() reports a widget only within the active window, so the focus
    // checks below depend on this line.
    QApplication::setActiveWindow(&f);
    f.txtFields[22].SetFocus();
    // Box 22 is the last one, so Down has nowhere to go and the focus must stay instead of
    // wrapping round to the first box.
    QTest::keyClick(f.txtFields[22].textBox(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[22].textBox());
    f.txtFields[2].SetFocus();
    QTest::keyClick(f.txtFields[2].textBox(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[2].textBox()) << "box 1 is hidden";
    QTest::keyClick(f.txtFields[2].textBox(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[3].textBox());
    // The refused save must leave the form usable, so that Cancel can still close it with its own
    // Tag.
    f.cmdSave.click();  // no code: refused
    EXPECT_EQ(problems(), QStringList{"Invalid service code."});
    f.cmdCancel.click();
    EXPECT_EQ(f.Tag, QStringLiteral("2"));
}

TEST_F(CodeEditorTest, TheServiceCodeEditorOpensWithTheCodeBoxFocused)
{
    // As the code manager opens it for a new code: loaded, boxes emptied, shown.
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    f.CheckDuplicates = true;
    f.Show();
    QApplication::setActiveWindow(&f);
    // Stops the test if the focus is elsewhere, since the keys below are sent to whatever widget
    // has it, and there may be none.
    ASSERT_EQ(QApplication::focusWidget(), f.txtFields[0].textBox());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a008"));
    EXPECT_EQ(box(f, 0), QStringLiteral("A008")) << "the first keys typed are the code";
}

TEST_F(CodeEditorTest, TabTakesTheServiceCodeBoxesInTheirOrderWithTheDescriptionSecond)
{
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    f.Show();
    QApplication::setActiveWindow(&f);
    f.txtFields[0].SetFocus();
    // Lists where each Tab must land, starting from box 0. Box 1 is hidden and txtDesc stands in
    // its place, so the order is description, boxes 2 to 22, Save, Cancel and box 0 again, which
    // makes 25 steps.
    std::vector<std::pair<QString, QWidget*>> stops = {{QStringLiteral("description"), &f.txtDesc}};
    for (int i = 2; i <= 22; ++i)
        stops.emplace_back(QStringLiteral("box %1").arg(i), f.txtFields[i].textBox());
    stops.emplace_back(QStringLiteral("Save"), &f.cmdSave);
    stops.emplace_back(QStringLiteral("Cancel"), &f.cmdCancel);
    stops.emplace_back(QStringLiteral("back to the code"), f.txtFields[0].textBox());
    for (const auto& [name, stop] : stops) {
        // The key goes to the widget reached by the previous step, so one wrong stop would shift
        // the rest; the assertion below therefore ends the test at the first one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), stop) << name.toStdString();
        // A text area usually takes Tab as a character. Here the next round's Tab must leave it
        // for box 2, and the text typed now must stay where it was typed.
        if (stop == &f.txtDesc) {
            QTest::keyClicks(stop, QStringLiteral("Office visit"));
            EXPECT_EQ(f.txtDesc.toPlainText(), QStringLiteral("Office visit"));
            EXPECT_EQ(box(f, 2), QString()) << "the description stays out of the fee boxes";
        }
    }
}

// --- quick service codes -------------------------------------------------------------------

TEST_F(CodeEditorTest, QuickCodeChecks)
{
    addServiceCodes({QStringLiteral("A007"), QStringLiteral("B123")});
    // Q1 serves two cases: as a new quick code it is refused as already used, while inside a list
    // of service codes it is accepted.
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('Q1', 'A007A,B123A', 'N')"));
    exec(QStringLiteral("Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes')"));
    // Service codes are typed with a suffix letter but stored without it, so A007A is found as
    // A007, while C999A has no stored row. A number is accepted after a code, as in
    // "A007A,2,B123A", but "123" alone is not. The percentage must be a whole number from 0 to
    // 100: both ends pass, and 101, 1.5 and -5 get the same message.
    const struct {
        std::map<int, QString> boxes;
        QStringList lines;
    } cases[] = {
        {{{0, "NEW"}, {1, "A007A,2,B123A"}}, {}},
        {{{0, "NEW"}, {1, "123"}}, {"'123' is not a valid service code."}},
        {{{0, "NEW"}, {1, "SUNDAY"}}, {}},
        {{{0, "NEW"}, {1, "Q1,A007A,"}}, {}},  // another quick code; a final comma ends the list
        {{{0, "NEW"}, {1, "A007A,,B123A"}}, {"'' is not a valid service code."}},
        {{{0, "NEW"}, {1, "C999A"}}, {"'C999A' is not a valid service code."}},
        {{{0, "Q1"}, {1, "A007A"}}, {"The quick code 'Q1' is already used for service code 'A007A,B123A'."}},
        {{{0, "Q-1"}, {1, "A007A"}}, {"The quick code can only contain letters and/or numbers."}},
        {{{0, "NEW"}, {1, "A007A"}, {2, "250"}}, {}},
        {{{0, "NEW"}, {1, "A007A"}, {2, "999"}}, {"'999' is not a valid diagnostic code."}},
        {{{0, "NEW"}, {1, "A007A"}, {3, "0"}}, {}},
        {{{0, "NEW"}, {1, "A007A"}, {3, "100"}}, {}},
        {{{0, "NEW"}, {1, "A007A"}, {3, "101"}}, {"Percentage of Fee must be between 0-100."}},
        {{{0, "NEW"}, {1, "A007A"}, {3, "1.5"}}, {"Percentage of Fee must be between 0-100."}},
        {{{0, "NEW"}, {1, "A007A"}, {3, "-5"}}, {"Percentage of Fee must be between 0-100."}},
        {{{0, "NEW"}, {1, "A007A"}, {4, "Q"}}, {"Default must be Y (yes) or N (no)."}},
        {{{0, "NEW"}, {1, "A007A"}, {8, "ten"}}, {"'ten' is not a valid length."}},
    };
    for (const auto& c : cases) {
        UnloadForm<frmQuickCodes>();
        frmQuickCodes& f = FormInstance<frmQuickCodes>();
        f.ClearPage();
        fill(f, c.boxes);
        // The label reads box 1 with at(), which throws when the key is missing, so each case has
        // to give box 1 a text.
        EXPECT_EQ(f.Validate(), c.lines.isEmpty()) << c.boxes.at(1).toStdString();
        EXPECT_EQ(problems(), c.lines) << c.boxes.at(1).toStdString();
    }
}

TEST_F(CodeEditorTest, AnEmptyNewQuickCodeGetsTwoLinesAndItsDefaults)
{
    frmQuickCodes& f = FormInstance<frmQuickCodes>();
    f.ClearPage();
    f.cmdSave.click();
    EXPECT_EQ(problems(), (QStringList{"Please enter a quick code (up to 5 characters).",
                                       "Please enter at least one service code."}));
    // As with service codes, the refused check has already put the defaults into the boxes.
    EXPECT_EQ(box(f, 3), QStringLiteral("100"));
    EXPECT_EQ(box(f, 4), QStringLiteral("N"));
    EXPECT_EQ(box(f, 6), QStringLiteral("1"));
    EXPECT_EQ(box(f, 8), QStringLiteral("0"));
    // A refused save must not leave the Tag that stands for a saved form, or the opener would take
    // the boxes as accepted.
    EXPECT_NE(f.Tag, QStringLiteral("1"));
}

TEST_F(CodeEditorTest, AnExistingQuickCodeIsLockedAndNotSearched)
{
    addServiceCodes({QStringLiteral("A007")});
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('Q1', 'A007A', 'N')"));
    frmQuickCodes& f = FormInstance<frmQuickCodes>();
    fill(f, {{0, "Q1"}, {1, "A007A"}, {3, "100"}, {4, "Y"}});
    // Set before Show, so the form already knows that it is changing a stored code when it
    // appears.
    f.Editing = true;
    f.Show();
    QApplication::setActiveWindow(&f);
    // Lets the events posted by showing and activating the window run before the lock is looked
    // at.
    QTest::qWait(0);
    EXPECT_TRUE(f.txtFields[0].Locked());
    // Q1 is in the table, so this save could not succeed if the search for duplicates were still
    // made.
    f.cmdSave.click();
    EXPECT_EQ(f.Tag, QStringLiteral("1"));
    EXPECT_TRUE(problems().isEmpty());
}

TEST_F(CodeEditorTest, TypingInTheQuickCodeBoxes)
{
    frmQuickCodes& f = FormInstance<frmQuickCodes>();
    f.ClearPage();
    f.Show();
    QApplication::setActiveWindow(&f);
    CoolBox& codes = f.txtFields[1];
    codes.SetFocus();
    // The comma completes the code before it, turning "a007" into "A007A". "B12" has no ending yet
    // and stays as typed until the box is left.
    QTest::keyClicks(codes.textBox(), QStringLiteral("a007,b12"));
    EXPECT_EQ(codes.Text(), QStringLiteral("A007A,B12"));
    QTest::keyClicks(codes.textBox(), QStringLiteral("3"));
    f.txtFields[4].SetFocus();  // leaving the box completes the last code
    EXPECT_EQ(codes.Text(), QStringLiteral("A007A,B123A"));
    // A single letter is enough: the box writes out the whole word.
    QTest::keyClicks(f.txtFields[4].textBox(), QStringLiteral("y"));
    EXPECT_EQ(box(f, 4), QStringLiteral("Yes"));
    // Enter from box 5 stays: the next box is hidden.
    f.txtFields[5].SetFocus();
    QTest::keyClick(f.txtFields[5].textBox(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[5].textBox());
}

TEST_F(CodeEditorTest, PickColourWithoutAPickerAndACancelledOneChangeNothing)
{
    // The picker is a static member that outlives the form, so it is kept here and put back in the
    // last line. The checks in between do not stop the test on failure, so that line is still
    // reached.
    const std::function<long()> picker = frmQuickCodes::PickColour;
    frmQuickCodes::PickColour = nullptr;
    frmQuickCodes& f = FormInstance<frmQuickCodes>();
    f.txtFields[7].SetText(QStringLiteral("255"));
    f.cmdColour.click();
    EXPECT_EQ(box(f, 7), QStringLiteral("255"));
    // A picker that returns 0 counts as cancelled, so the box must keep 255 and not become "0".
    frmQuickCodes::PickColour = [] { return 0L; };
    f.cmdColour.click();
    EXPECT_EQ(box(f, 7), QStringLiteral("255"));
    // A chosen colour is written to the box as a plain decimal number.
    frmQuickCodes::PickColour = [] { return 65280L; };
    f.cmdColour.click();
    EXPECT_EQ(box(f, 7), QStringLiteral("65280"));
    frmQuickCodes::PickColour = picker;
}

// --- the small editors --------------------------------------------------------------------------

TEST_F(CodeEditorTest, QuickCityCodeChecks)
{
    // isDefault is what box 3 holds after the check, which rewrites it: an empty box becomes "N"
    // and "yes" becomes "Y". A text it cannot read, such as "x", stays in the box for the user to
    // correct.
    const struct {
        std::map<int, QString> boxes;
        QStringList lines;
        QString isDefault;
    } cases[] = {
        {{}, {"Please enter a quick code (1-3 characters).", "Please enter the city."}, "N"},
        {{{0, "K"}, {1, "Kingston"}, {2, "905"}}, {}, "N"},
        {{{0, "K"}, {1, "Kingston"}, {2, "9O5"}}, {"The Area Code must contain only numbers."}, "N"},
        {{{0, "K"}, {1, "Kingston"}, {3, "yes"}}, {}, "Y"},
        {{{0, "K"}, {1, "Kingston"}, {3, "x"}}, {"Default must be Y (yes) or N (no)."}, "x"},
        {{{0, "K!"}, {1, "Kingston"}}, {"The quick code must contain letters and/or numbers."}, "N"},
    };
    for (const auto& c : cases) {
        UnloadForm<frmQuickCityCodes>();
        frmQuickCityCodes& f = FormInstance<frmQuickCityCodes>();
        fill(f, c.boxes);
        EXPECT_EQ(f.Validate(), c.lines.isEmpty());
        EXPECT_EQ(problems(), c.lines);
        EXPECT_EQ(box(f, 3), c.isDefault);
    }
}

TEST_F(CodeEditorTest, QuickCityAndDiagnosticCodesAreStoredTrimmed)
{
    frmQuickCityCodes& city = FormInstance<frmQuickCityCodes>();
    fill(city, {{0, " K "}, {1, " Kingston  "}, {2, " 61"}});
    // Trimming is part of the check, which writes the shortened texts back to the boxes. An area
    // code of two digits passes too; only its characters are looked at.
    ASSERT_TRUE(city.Validate());
    EXPECT_EQ(box(city, 0), QStringLiteral("K"));
    EXPECT_EQ(box(city, 1), QStringLiteral("Kingston"));
    EXPECT_EQ(box(city, 2), QStringLiteral("61"));
    frmQuickDiagCodes& diag = FormInstance<frmQuickDiagCodes>();
    fill(diag, {{0, " D1"}, {1, "250 "}});
    ASSERT_TRUE(diag.Validate());
    EXPECT_EQ(box(diag, 0), QStringLiteral("D1"));
    EXPECT_EQ(box(diag, 1), QStringLiteral("250"));
}

TEST_F(CodeEditorTest, QuickDiagnosticAndFacilityCodeChecks)
{
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D1', '250')"));
    frmQuickDiagCodes& diag = FormInstance<frmQuickDiagCodes>();
    // The duplicate is reported with the stored code 250, not with the 999 typed here.
    fill(diag, {{0, "D1"}, {1, "999"}});
    EXPECT_FALSE(diag.Validate());
    EXPECT_EQ(problems(), QStringList{"The quick code 'D1' is already used for diagnostic code '250'."});
    fill(diag, {{0, "D2"}, {1, "9-9"}});
    EXPECT_FALSE(diag.Validate());
    EXPECT_EQ(problems(), QStringList{"Invalid diagnostic code."});
    fill(diag, {{0, "D2"}, {1, "999"}});
    EXPECT_TRUE(diag.Validate()) << "not looked up in diagcodes";

    frmQuickFacCodes& fac = FormInstance<frmQuickFacCodes>();
    fill(fac, {{0, "H1"}, {1, "123"}});
    EXPECT_FALSE(fac.Validate());
    EXPECT_EQ(problems(), QStringList{"The Facility Number must be 4 characters long."});
    // Four characters long, so it gets past the length check and is refused for the space.
    fill(fac, {{0, "H1"}, {1, "1 23"}});
    EXPECT_FALSE(fac.Validate());
    EXPECT_EQ(problems(), QStringList{"The Facility Number must only contain letter and/or numbers."});
    fill(fac, {{0, "H1"}, {1, "1234"}});
    EXPECT_TRUE(fac.Validate());
}

TEST_F(CodeEditorTest, DirectCodeFees)
{
    frmServiceCodesDirect& f = FormInstance<frmServiceCodesDirect>();
    // Zero, a negative amount, an empty box and a text all count as no usable fee and give the
    // same single line. The test fills no other box, so only the fee decides the result.
    for (const char* fee : {"0", "-5", "", "abc"}) {
        f.txtFields[2].SetText(QString::fromLatin1(fee));
        EXPECT_FALSE(f.Validate()) << fee;
        EXPECT_EQ(problems(), QStringList{"Invalid Fee."}) << fee;
    }
    f.txtFields[2].SetText(QStringLiteral("12.50"));
    EXPECT_TRUE(f.Validate());
    EXPECT_TRUE(problems().isEmpty());
}

}  // namespace
