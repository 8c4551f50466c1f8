/*
 * Builds small fee schedule files and checks what reading them does to the servicecodes table. A
 * test joins fixed-width records with Line, whose amounts come from Fee, puts them on disk with
 * write, runs UpdateFeeSchedules and then reads the result through row, the global gCodes
 * counters, the recorded dialogs and the error reports. The order of lines in a file matters,
 * because unit values found in one line are used for the lines after it. The last two tests go
 * through the windows instead: frmUpdateSOB on its own, then frmUpdateSOB opened from frmCodes.
 */
#include "reference/frmCodes.h"
#include "reference/frmUpdateSOB.h"
#include "reference/modFeeSchedules.h"
#include "tests/reference/CodesFixture.h"

#include <QDir>
#include <QFile>

namespace {

// An amount in the file's eleven digits (ten-thousandths).
QString Fee(const char* amount)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(amount), &c)) << amount;
    // raw() counts ten-thousandths, so "12.3456" becomes 123456 and is padded to 00000123456. A
    // shorter text would shift the columns behind it.
    return QStringLiteral("%1").arg(c.raw(), 11, 10, QLatin1Char('0'));
}

// A line of the current layout (eight-digit dates) or, with six-digit
// dates, of the earlier one.
QString Line(const QString& code, const QString& start, const QString& term, const char* general,
             const char* assistant = "0", const char* specialist = "0", const char* ana = "0",
             const char* nonAna = "0")
{
    // With a four-character code the current layout has 4 + 8 + 8 + 5 * 11 = 75 characters and the
    // earlier one 4 + 6 + 6 + 55 = 71. Nothing here pads the code or the dates, so the caller must
    // pass them at full width.
    return code + start + term + Fee(general) + Fee(assistant) + Fee(specialist) + Fee(ana) + Fee(nonAna);
}

class FeeScheduleTest : public CodesTest {
protected:
    // The line end follows the last line too, and an empty string in the list becomes a blank line
    // in the file. Writing the same name again replaces the earlier file.
    QString write(const QStringList& lines, const QString& name = QStringLiteral("TESTSOB.001"),
                  const QString& end = QStringLiteral("\r\n"))
    {
        const QString path = QDir(ProgramFolder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write((l + end).toLatin1());
        return path;
    }
    QString ProgramFolder() const { return home(); }

    // Holds texts, so that an empty cell and a zero can be told apart in the expectations.
    struct Row {
        QString general, assistant, unitsAssistant, ana, unitsAna, unitsNonAna, start, term, description, maxAge, sex;
    };
    Row row(const QString& code)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From servicecodes Where ServiceCode=?"), {code},
                                         dao::dbOpenSnapshot);
        // EXPECT_FALSE records the failure but goes on, so the second EOF test is needed to keep
        // the field reads off an empty recordset.
        EXPECT_FALSE(rs->EOF_()) << code.toStdString();
        if (rs->EOF_())
            return {};
        const auto text = [&rs](const char* name) { return CodeCellText(rs->Fields(QString::fromLatin1(name))); };
        // The values are matched to Row's members by position. A member added to Row needs its
        // value at the same place here.
        Row r{text("FeeGeneral"), text("FeeAssistant"), text("UnitsAssistant"), text("FeeAna"), text("UnitsAna"),
              text("UnitsNonAna"), rs->Fields(QStringLiteral("DateStart")).toDate().toString(Qt::ISODate),
              rs->Fields(QStringLiteral("DateTerm")).toDate().toString(Qt::ISODate), text("Description"),
              text("MaximumAge"), text("Sex")};
        rs->Close();
        return r;
    }
};

TEST_F(FeeScheduleTest, UnitValuesAreFoundInTheFees)
{
    const struct {
        const char* fee;
        const char* unit;
    } cases[] = {
        {"33.30", "11.1"},  // candidate 10: 3 units of 11.10
        {"58.50", "11.7"},  // 10 gives 6 of 9.75; 11 gives 5 of 11.70
        {"4.99", "0"},      // every count rounds to 0
        {"10.005", "0"},    // not a whole number of cents
    };
    for (const auto& c : cases) {
        Currency fee;
        Currency::tryParse(QString::fromLatin1(c.fee), &fee);
        // The last two arguments bound the accepted unit value. For 33.30 the first try is 33.30 /
        // 10, rounded to 3 units, and 33.30 / 3 = 11.10 lies within 10 to 12; the 9.75 tried for
        // 58.50 does not.
        EXPECT_EQ(FindUnitValue(fee, Currency(10), Currency(12)).toString(), QString::fromLatin1(c.unit)) << c.fee;
    }
    EXPECT_EQ(UnitCount(Currency::fromCents(3330), Currency::fromCents(1110)), 3);
    // One cent over leaves a remainder, and the count falls back to 1 instead of being rounded. A
    // unit value of zero gives 1 as well, so there is no division by it.
    EXPECT_EQ(UnitCount(Currency::fromCents(3331), Currency::fromCents(1110)), 1);
    EXPECT_EQ(UnitCount(Currency::fromCents(3330), Currency()), 1);
}

TEST_F(FeeScheduleTest, CurrentLayoutUpdatesAddsAndCounts)
{
    // The stored general fee of -1 differs from the file's 12.3456 and must survive, while the
    // specialist fee of 5 must be replaced.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) "
                        "Values ('A001', 'Kept', -1, 5)"));
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('B002', 'Same', 20)"));
    // The lower-case a001 must find the stored A001, or three codes would count as added. E100 has
    // to stand before E200: it supplies the unit values 11.10 and 11.65 that E200's counts are
    // divided by.
    const QString path = write({
        Line("a001", "20240401", "99999999", "12.3456", "0", "99999.9999"),
        Line("B002", "20240401", "20050300", "20"),
        Line("E100", "20240401", "99991231", "0", "33.30", "0", "46.60", "69.90"),  // units found here
        Line("E200", "19990101", "99999999", "100", "66.60", "0", "23.30", "15"),
    });
    ASSERT_TRUE(UpdateFeeSchedules(path, false));
    EXPECT_EQ(gCodesProcessed, 4);
    // B002 with its term in 2005 is the one counted; a term of all nines and one at the end of
    // 9999 are not.
    EXPECT_EQ(gCodesTerminated, 1);
    EXPECT_EQ(gCodesAdded, 2);
    EXPECT_EQ(gCodesChanged, 2) << "A001's fees differ; B002's units were empty, now 1";

    const Row a = row(QStringLiteral("A001"));
    EXPECT_EQ(a.general, QStringLiteral("-1.00")) << "a percentage premium stays";
    EXPECT_EQ(a.description, QStringLiteral("Kept"));
    // A term of all nines is stored as this fixed date, which lies in the past, so the date alone
    // does not show that a code has ended.
    EXPECT_EQ(row(QStringLiteral("A001")).term, QStringLiteral("1980-01-01"));
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSpecialist From servicecodes Where ServiceCode='A001'"));
    // Reads the raw value, since the cell text shows two decimals and would hide a loss in the
    // last places: 99999.9999 is 999999999 ten-thousandths.
    EXPECT_EQ(rs->Fields(0).value<Currency>().raw(), 999999999) << "exact to four places";
    rs->Close();

    const Row b = row(QStringLiteral("B002"));
    EXPECT_EQ(b.term, QStringLiteral("2005-03-01")) << "day 00 becomes 01";
    EXPECT_EQ(b.start, QStringLiteral("2024-04-01"));

    const Row e = row(QStringLiteral("E100"));
    // Description, maximum age and sex are not in the file; a newly added code gets these
    // defaults.
    EXPECT_EQ(e.description, QStringLiteral("New Code"));
    EXPECT_EQ(e.maxAge, QStringLiteral("999"));
    EXPECT_EQ(e.sex, QStringLiteral("B"));
    EXPECT_EQ(e.unitsAssistant, QStringLiteral("3")) << "33.30 / 11.10";
    // 46.60 / 10 rounds to 5 units of 9.32, which is too low; 46.60 / 11 rounds to 4 units of
    // 11.65, which is accepted.
    EXPECT_EQ(e.unitsAna, QStringLiteral("4")) << "46.60 / 11.65";
    EXPECT_EQ(e.unitsNonAna, QStringLiteral("6")) << "69.90 / 11.65";
    const Row e2 = row(QStringLiteral("E200"));
    EXPECT_EQ(e2.unitsAssistant, QStringLiteral("6"));
    EXPECT_EQ(e2.unitsAna, QStringLiteral("2"));
    EXPECT_EQ(e2.unitsNonAna, QStringLiteral("1")) << "15 is not a multiple of 11.65";
    EXPECT_EQ(row(QStringLiteral("A001")).unitsAssistant, QStringLiteral("1")) << "before any unit value";
}

TEST_F(FeeScheduleTest, EarlierLayoutReadsTwoDigitYears)
{
    // The two dates of A001 sit on both sides of the century change: year 30 is read as 2030 and
    // year 31 as 1931. Six nines are treated like the eight nines of the current layout.
    const QString path = write({Line("A001", "300101", "310615", "10"), Line("A002", "991231", "999999", "1")});
    ASSERT_TRUE(UpdateFeeSchedules(path, false));
    EXPECT_EQ(row(QStringLiteral("A001")).start, QStringLiteral("2030-01-01"));
    EXPECT_EQ(row(QStringLiteral("A001")).term, QStringLiteral("1931-06-15"));
    EXPECT_EQ(row(QStringLiteral("A002")).start, QStringLiteral("1999-12-31"));
    EXPECT_EQ(row(QStringLiteral("A002")).term, QStringLiteral("1980-01-01"));
    EXPECT_EQ(gCodesTerminated, 1);
}

TEST_F(FeeScheduleTest, AFirstLineOfAnotherLengthIsRefused)
{
    addServiceCodes({QStringLiteral("A001")});
    // 73 characters lie between the 71 of the earlier layout and the 75 of the current one, so the
    // line fits neither.
    const QString path = write({Line("A001", "20240401", "99999999", "12").left(73)});
    EXPECT_FALSE(UpdateFeeSchedules(path, false));
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("The OHIP Schedule of Benefits file\r\nis not in the expected format.")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    // The fee is still empty although the refused line names the stored A001 with a fee of 12: the
    // refusal comes before anything is stored.
    EXPECT_EQ(row(QStringLiteral("A001")).general, QString());
    EXPECT_EQ(count(QStringLiteral("servicecodes")), 1);
}

TEST_F(FeeScheduleTest, BlankLinesAtTheEndAreNoRecordsButOneInTheMiddleStopsTheRun)
{
    const QString ok = write({Line("A001", "20240401", "99999999", "12"), QString(), QString()});
    EXPECT_TRUE(UpdateFeeSchedules(ok, false));
    EXPECT_EQ(gCodesProcessed, 1);

    // The fee of 13 differs from the 12 stored by the first run, which makes it visible below that
    // the line before the blank one was applied.
    const QString broken = write({Line("A001", "20240401", "99999999", "13"), QString(),
                                  Line("A002", "20240401", "99999999", "14")},
                                 QStringLiteral("BROKENSOB.001"));
    EXPECT_FALSE(UpdateFeeSchedules(broken, false));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.startsWith(QStringLiteral("Update Fee Schedules\r\nFileName: ")));
    // The reported line number counts from zero, so 1 is the second line, and the text after
    // "Line: " is empty because that line is blank.
    EXPECT_TRUE(errors.reports[0].details.endsWith(QStringLiteral("\r\nLine Number: 1\r\nLine: ")));
    errors.clear();
    EXPECT_EQ(row(QStringLiteral("A001")).general, QStringLiteral("13.00")) << "the lines before stay stored";
    // A002 stands after the blank line and is not added.
    EXPECT_EQ(count(QStringLiteral("servicecodes")), 1);
}

TEST_F(FeeScheduleTest, TheCountLineFollowsEvery64Lines)
{
    QStringList lines;
    // 130 is two full groups of 64 and two lines more; those last two cause no further report.
    for (int i = 0; i < 130; ++i)
        lines << Line(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), "20240401", "99999999", "1");
    const QString path = write(lines);
    std::vector<long> shown;
    // The global callback holds a reference to the local vector, so it is reset after the run,
    // before the vector goes out of scope.
    gFeeScheduleProgress = [&shown](long n) { shown.push_back(n); };
    EXPECT_TRUE(UpdateFeeSchedules(path, true));
    gFeeScheduleProgress = nullptr;
    EXPECT_EQ(shown, (std::vector<long>{64, 128}));
    EXPECT_EQ(gCodesAdded, 130);
}

TEST_F(FeeScheduleTest, TheWindowFindsTheFileAndReportsTheCounts)
{
    const QString folder = home();
    write({Line("A001", "20240401", "99999999", "12")}, QStringLiteral("Ohip.SoB"));  // not three characters
    EXPECT_EQ(frmUpdateSOB::ScheduleFile(folder), QString());
    write({Line("A001", "20240401", "99999999", "12")}, QStringLiteral("MYSOB.001"));
    // The file name is appended directly to the folder text, which therefore has to end with a
    // separator.
    EXPECT_EQ(frmUpdateSOB::ScheduleFile(folder), folder + QStringLiteral("MYSOB.001"));
    EXPECT_EQ(frmUpdateSOB::ScheduleFile(folder + QStringLiteral("x.txt")), QString()) << "no sob: a folder prefix";
    // A text that contains "sob", in capitals or not, comes back unchanged as the file to read,
    // and nothing in this test creates that file.
    EXPECT_EQ(frmUpdateSOB::ScheduleFile(QStringLiteral("d:\\new\\Fees_Sob.2024")),
              QStringLiteral("d:\\new\\Fees_Sob.2024"));

    frmUpdateSOB& w = FormInstance<frmUpdateSOB>();
    w.txtPath.SetText(folder + QStringLiteral("nothing"));
    w.cmdStart.click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral(
                                       "This disk is not an OHIP Schedule of Benefits disk,\r\nor it is defective.")});
    dialogs->clear();
    // The bare folder is enough here, since the search finds MYSOB.001 in it and passes over
    // Ohip.SoB.
    w.txtPath.SetText(folder);
    w.cmdStart.click();
    EXPECT_TRUE(w.bUpdated);
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("Successfully updated 1 service codes.\r\n(0 terminated codes.)\r\n"
                                         "1 new codes were added,\r\n0 codes' fees were changed.")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Finished"));
    w.cmdClose.click();
    // Closing the window resets the flag that the successful run had set.
    EXPECT_FALSE(w.bUpdated);
}

TEST_F(FeeScheduleTest, HaveDiskReadsTheServiceCodesAgainAfterAnUpdate)
{
    addServiceCodes({QStringLiteral("A001")});
    const QString path = write({Line("A002", "20240401", "99999999", "12")});
    frmCodes& f = open();
    // The runner plays the user while cmdHaveDisk waits on the modal window, so it must be set
    // before the click. Other windows are ignored.
    SetModalFormRunner([&path](Form& window) {
        if (auto* update = qobject_cast<frmUpdateSOB*>(&window)) {
            update->txtPath.SetText(path);
            update->cmdStart.click();
        }
    });
    f.cmdHaveDisk.click();
    EXPECT_EQ(f.CodeCount(frmCodes::tabServiceCodes), 2);
    // Row 0 holds the headings, so the new A002 is in row 2, below A001.
    EXPECT_EQ(f.gridCodes[frmCodes::tabServiceCodes].TextMatrix(2, 0), QStringLiteral("A002"));
    EXPECT_FALSE(IsLoaded<frmUpdateSOB>());
}

}  // namespace
