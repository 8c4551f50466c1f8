// The validation response file: codes to statuses, the patients it reaches,
// and what stops it.
#include "tests/reconciliation/ReconcileFixture.h"

#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "reconciliation/ValidationResponses.h"
#include "tests/support/HxGenerator.h"

#include <QLabel>

namespace {

// Runs validation response files through LoadData and checks what reaches the patients table, the
// result struct, the two labels and the dialogs. This helper builds one record, readResponses
// writes the records to a file and loads it, and patient reads the stored columns back. The tests
// share the fixture's database, clock and dialog log, so patients have to be added and the clock
// set before a file is read, and the dialog log cleared before messages are counted again.
QByteArray line(const QString& healthNum, const QString& code, const QString& version = QStringLiteral("AB"))
{
    // Padding the number to ten characters keeps the fixed columns: number in 1 to 10, version in
    // 11 and 12, code in 13 and 14. "1111111111" with "50" gives "1111111111AB50  MORE TEXT", and
    // the text after the code must not disturb the reading.
    return (healthNum.leftJustified(10, QLatin1Char(' ')) + version + code + QStringLiteral("  MORE TEXT")).toLatin1();
}


}  // namespace

class ResponsesTest : public ReconcileTest {
protected:
    LoadDataResult readResponses(const QByteArray& content, const QString& name = QStringLiteral("RESPONSE.TXT"))
    {
        LoadDataInputs in;
        in.sFilePath = writeRa(name, content);
        in.lblWait = &wait;
        in.lblCount = &count;
        return LoadData(in);
    }
    // Kept as QVariant so that a test can tell a column left NULL from one holding 0.
    struct Patient {
        QVariant response, status, checked;
    };
    Patient patient(long id) const
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Response, Status, HNCheckDate FROM patients WHERE PatientID = ?"),
                                         QVariantList{qlonglong(id)}, dao::dbOpenSnapshot);
        // An unknown id gives three null variants, which the isNull checks cannot tell from a
        // patient whose columns were left NULL.
        if (rs->EOF_())
            return {};
        return {rs->Fields(0), rs->Fields(1), rs->Fields(2)};
    }
    QLabel wait, count;
};

TEST_F(ResponsesTest, EachCodeGivesItsStatusAndIsKeptAsSent)
{
    // This overload takes the code as a number; the table below goes through a file, where the
    // code is text.
    EXPECT_EQ(ResponseStatus(50), 1);
    struct Case {
        const char* code;
        int status;
    };
    // The pairs sit at the edges of the ranges: 55 gives 1 but 56 gives 2, and 90 and 99 give 4
    // while 91 and 98 between them give 5. The blank in " 5" is accepted, and it gives the same
    // status as "05".
    const Case cases[] = {{"50", 1}, {"55", 1}, {"56", 2}, {"90", 4}, {"99", 4}, {"91", 5},
                          {"98", 5}, {"00", 2}, {"05", 2}, {"09", 5}, {" 5", 2}};
    QList<QByteArray> lines;
    long id = 1;
    for (const Case& c : cases) {
        // Ids count from 1, so the numbers run from 1000000001 and fill the ten columns without
        // padding.
        const QString hn = QString::number(1000000000 + id);
        addPatient(id, hn, QStringLiteral("Doe"), QStringLiteral("John"));
        lines << line(hn, QString::fromLatin1(c.code));
        ++id;
    }
    const QDateTime now(QDate(2024, 3, 4), QTime(10, 11, 12));
    // Set before the reading, because the check date is expected to be this very time, seconds
    // included.
    clock().setNow(now);
    const LoadDataResult r = readResponses(JoinLines(lines));
    ASSERT_TRUE(r.responses);
    EXPECT_EQ(r.responses->lStored, long(std::size(cases)));
    // Patients were added in table order, so counting again from 1 pairs each case with its own
    // row.
    id = 1;
    for (const Case& c : cases) {
        const Patient p = patient(id++);
        // Compared as text: "00" and " 5" would lose their first character if the code were stored
        // as a number.
        EXPECT_EQ(p.response.toString(), QString::fromLatin1(c.code)) << c.code;
        EXPECT_EQ(p.status.toInt(), c.status) << c.code;
        EXPECT_EQ(p.checked.toDateTime(), now) << c.code;
    }
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(wait.text(), QString());
    EXPECT_EQ(count.text(), QStringLiteral("Finished"));
}

// Four lines give three stored and one unmatched. Patients 2 and 3 share a number, and the
// response goes to patient 2 alone. The unmatched number comes third, so the status of patient 4
// shows that reading went on after it.
TEST_F(ResponsesTest, TheFirstPatientOfANumberAndNumbersOfNoPatient)
{
    addPatient(1, QStringLiteral("1111111111"), QStringLiteral("Doe"), QStringLiteral("John"));
    addPatient(2, QStringLiteral("2222222222"), QStringLiteral("Roe"), QStringLiteral("Jane"));
    addPatient(3, QStringLiteral("2222222222"), QStringLiteral("Roe"), QStringLiteral("Jan"));
    addPatient(4, QStringLiteral("4444444444"), QStringLiteral("Poe"), QStringLiteral("Ed"));
    const LoadDataResult r =
        readResponses(JoinLines({line(QStringLiteral("1111111111"), QStringLiteral("50")), line(QStringLiteral("2222222222"), QStringLiteral("90")),
                            line(QStringLiteral("9999999999"), QStringLiteral("50")), line(QStringLiteral("4444444444"), QStringLiteral("91"))}));
    ASSERT_TRUE(r.responses);
    EXPECT_EQ(r.responses->lStored, 3);
    EXPECT_EQ(r.responses->lUnmatched, 1);
    EXPECT_EQ(patient(1).status.toInt(), 1);
    EXPECT_EQ(patient(2).status.toInt(), 4);
    EXPECT_TRUE(patient(3).status.isNull());
    EXPECT_EQ(patient(4).status.toInt(), 5);
    // However the counts fall, one message sums up the file, and the label still ends at
    // "Finished".
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0],
              QStringLiteral("1 health number in this file matched no patient.\r\nThe other responses were stored."));
    EXPECT_EQ(count.text(), QStringLiteral("Finished"));
}

TEST_F(ResponsesTest, ACodeThatIsNotANumberOrACutLineStoresNothing)
{
    addPatient(1, QStringLiteral("1111111111"), QStringLiteral("Doe"), QStringLiteral("John"));
    addPatient(2, QStringLiteral("2222222222"), QStringLiteral("Roe"), QStringLiteral("Jane"));
    const QByteArray good = line(QStringLiteral("1111111111"), QStringLiteral("50"));
    struct Case {
        const char* name;
        QByteArray content;
        QString message;
    };
    // The cut line ends after one character of its code, so "5" is refused although " 5" in full
    // width is a valid code. The blank line is refused because another record follows it.
    const Case cases[] = {
        {"letters", JoinLines({good, line(QStringLiteral("2222222222"), QStringLiteral("AB"))}),
         QStringLiteral("Invalid response code\r\nValue\tAB\r\nExpected\tNumber\r\nLine #\t2")},
        {"cut last line", JoinLines({good}) + QByteArray("2222222222AB5"),
         QStringLiteral("Invalid response code\r\nValue\t5\r\nExpected\tNumber\r\nLine #\t2")},
        {"empty line before more", JoinLines({good, QByteArray(), line(QStringLiteral("2222222222"), QStringLiteral("50"))}),
         QStringLiteral("Empty line before the end of the file\r\nLine #\t2")},
    };
    for (const Case& c : cases) {
        // The cases share one database and one dialog log. The log is cleared here; the database
        // needs no reset, as a stopped file leaves nothing behind.
        dialogs->clear();
        const LoadDataResult r = readResponses(c.content);
        ASSERT_TRUE(r.responses) << c.name;
        EXPECT_EQ(r.responses->outcome, ResponsesOutcome::Stopped) << c.name;
        EXPECT_TRUE(patient(1).status.isNull()) << c.name;
        EXPECT_TRUE(patient(2).status.isNull()) << c.name;
        ASSERT_EQ(dialogs->messages().size(), 1) << c.name;
        EXPECT_EQ(dialogs->messages()[0], c.message + inFile(QStringLiteral("RESPONSE.TXT"))) << c.name;
        // A stopped file must not be entered among the applied ones either.
        EXPECT_EQ(ministryFileRows(), 0) << c.name;
    }
}

// Goes from a refused name to a first reading and then to repeated ones, all with the same single
// record.
TEST_F(ResponsesTest, NamesLineEndsAndASecondReading)
{
    addPatient(1, QStringLiteral("1111111111"), QStringLiteral("Doe"), QStringLiteral("John"));
    const QList<QByteArray> lines{line(QStringLiteral("1111111111"), QStringLiteral("50"))};
    // Another name of no known kind is not read.
    readResponses(JoinLines(lines), QStringLiteral("RESPONSE.TX"));
    EXPECT_TRUE(patient(1).status.isNull());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("This file does not appear")));

    const QDateTime first(QDate(2024, 3, 4), QTime(10, 0));
    clock().setNow(first);
    dialogs->clear();
    // A leading "!" and lower case are both accepted in the name, and a bare line feed ends the
    // line.
    readResponses(JoinLines(lines, "\n"), QStringLiteral("!response.txt"));
    EXPECT_EQ(patient(1).status.toInt(), 1);
    EXPECT_EQ(patient(1).checked.toDateTime(), first);
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // The same lines again, with other line ends: nothing changes, and the user is told.
    gMainDb->Execute(QStringLiteral("UPDATE patients SET Status = 2, Response = '00'"), dao::dbFailOnError);
    // A day later, so that a check date written again would differ from the first.
    clock().setNow(first.addDays(1));
    for (const QByteArray& end : {QByteArray("\r"), QByteArray("\r\n")}) {
        dialogs->clear();
        // The name differs from the first reading's as well, so the file is recognised by its
        // records and not by its name or line ends.
        const LoadDataResult again = readResponses(JoinLines(lines, end));
        ASSERT_TRUE(again.responses);
        EXPECT_EQ(again.responses->outcome, ResponsesOutcome::AlreadyApplied);
        // Code 50 would set the status to 1; the 2 written by hand shows that the record was not
        // applied again.
        EXPECT_EQ(patient(1).status.toInt(), 2);
        EXPECT_EQ(patient(1).checked.toDateTime(), first);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("This validation response file was already read on ")));
    }
}
