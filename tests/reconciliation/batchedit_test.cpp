// The batch edit report: its two record layouts, the rejection mark, the
// transposed viewer and its print.
#include "tests/reconciliation/ReportsFixture.h"

#include "core/Conversions.h"
#include "platform/printer/Printer.h"
#include "reconciliation/BatchEdit.h"

namespace {

struct Batch {
    QString number = QStringLiteral("00012");
    QString op = QStringLiteral("OP0001");
    QDate created = QDate(2024, 1, 10);
    QString seq = QStringLiteral("0001");
    QString microStart = QStringLiteral("MS000000001");
    QString microEnd = QStringLiteral("ME001");
    QString microType = QStringLiteral("HCP/WCB");
    QString group = QStringLiteral("1234");
    QString provider = QStringLiteral("123456");
    QString claims = QStringLiteral("    3");
    QString records = QStringLiteral("    12");
    QDate processed = QDate(2024, 1, 12);
    QString message = QStringLiteral("BATCH TOTALS OK");
};

void put(QByteArray& line, int pos, int len, const QString& text)
{
    if (line.size() < pos - 1 + len)
        line = line.leftJustified(pos - 1 + len, ' ');
    line.replace(pos - 1, len, text.toLatin1().left(len).leftJustified(len, ' '));
}

QByteArray v03(const Batch& b)
{
    QByteArray l;
    put(l, 1, 3, QStringLiteral("HEB"));
    put(l, 4, 3, QStringLiteral("V03"));
    put(l, 7, 5, b.number);
    put(l, 12, 6, b.op);
    put(l, 18, 8, b.created.toString(QStringLiteral("yyyyMMdd")));
    put(l, 26, 4, b.seq);
    put(l, 30, 11, b.microStart);
    put(l, 41, 5, b.microEnd);
    put(l, 46, 7, b.microType);
    put(l, 53, 4, b.group);
    put(l, 57, 6, b.provider);
    put(l, 63, 5, b.claims);
    put(l, 68, 6, b.records);
    put(l, 74, 8, b.processed.toString(QStringLiteral("yyyyMMdd")));
    put(l, 82, 40, b.message);
    return l;
}

QByteArray v02(const Batch& b)
{
    QByteArray l;
    put(l, 1, 5, b.number);
    put(l, 6, 6, b.op);
    put(l, 12, 6, b.created.toString(QStringLiteral("yyMMdd")));
    put(l, 18, 4, b.seq);
    put(l, 22, 11, b.microStart);
    put(l, 33, 5, b.microEnd);
    put(l, 38, 7, b.microType);
    put(l, 45, 4, b.group);
    put(l, 49, 6, b.provider);
    put(l, 55, 5, b.claims);
    put(l, 60, 6, b.records);
    put(l, 66, 40, b.message);
    return l;
}

QByteArray file(const QList<QByteArray>& lines, const QByteArray& end = "\r\n") { return JoinLines(lines, end); }

}  // namespace

class BatchEditTest : public ReportsTest {
protected:
    LoadDataResult readBatches(const QByteArray& content) { return readAs(QStringLiteral("!bA123456.001"), content); }
};

TEST_F(BatchEditTest, FieldsOfBothLayoutsAndTheRejectionMark)
{
    const QString full39 = QStringLiteral("CLAIMS BATCH REFUSED: HEADER TOTALS BAD");  // 39 characters
    ASSERT_EQ(full39.size(), 39);
    struct Case {
        const char* name;
        QByteArray line;
        QString message;
        QString processed;
    };
    Batch rejected;
    rejected.message = full39 + QLatin1Char('R');
    Batch leadingBlank;
    leadingBlank.message = QLatin1Char(' ') + full39.left(38) + QLatin1Char('R');
    Batch shortR;
    shortR.message = QStringLiteral("NOT A MARK R");
    const Case cases[] = {
        {"current", v03(Batch()), QStringLiteral("BATCH TOTALS OK"), QStringLiteral("2024/01/12")},
        {"older", v02(Batch()), QStringLiteral("BATCH TOTALS OK"), QStringLiteral("n/a")},
        {"rejected", v03(rejected), QStringLiteral("(Rejected) ") + full39, QStringLiteral("2024/01/12")},
        {"older rejected", v02(rejected), QStringLiteral("(Rejected) ") + full39, QStringLiteral("n/a")},
        {"leading blank", v03(leadingBlank), (QLatin1Char(' ') + full39.left(38) + QLatin1Char('R')).trimmed(),
         QStringLiteral("2024/01/12")},
        {"short message ending R", v03(shortR), QStringLiteral("NOT A MARK R"), QStringLiteral("2024/01/12")},
    };
    for (const Case& c : cases) {
        const std::optional<QStringList> f = BatchEditFields(QString::fromLatin1(c.line));
        ASSERT_TRUE(f) << c.name;
        ASSERT_EQ(f->size(), 13) << c.name;
        const QStringList expected{QStringLiteral("00012"), QStringLiteral("OP0001"), QStringLiteral("2024/01/10"),
                                   QStringLiteral("0001"), QStringLiteral("MS000000001"), QStringLiteral("ME001"),
                                   QStringLiteral("HCP/WCB"), QStringLiteral("1234"), QStringLiteral("123456"),
                                   QStringLiteral("3"), QStringLiteral("12"), c.processed, c.message};
        EXPECT_EQ(*f, expected) << c.name;
    }
}

TEST_F(BatchEditTest, EveryBatchIsAColumnAndThePrintNumbersThem)
{
    auto rec = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Current"));
    ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("Current"), rec)});
    Batch second;
    second.number = QStringLiteral("00013");
    Batch third;
    third.number = QStringLiteral("00014");
    int widthAtLoad = 0;
    onBatchViewer = [&](frmViewBatchEdit& v) { v.cmdPrint_Click(); };
    // The width of a fresh viewer, for comparison.
    {
        frmViewBatchEdit& fresh = FormInstance<frmViewBatchEdit>();
        widthAtLoad = fresh.Width();
        UnloadForm<frmViewBatchEdit>();
    }
    // A file may mix the layouts.
    const LoadDataResult r = readBatches(file({v03(Batch()), v02(second), v03(third)}));
    EXPECT_EQ(r.batches.size(), 3u);
    EXPECT_EQ(batchViewers, 1);
    ASSERT_EQ(batchColumns.size(), 3);
    EXPECT_EQ(batchColumns[0][0], QStringLiteral("00012"));
    EXPECT_EQ(batchColumns[1][0], QStringLiteral("00013"));
    EXPECT_EQ(batchColumns[1][11], QStringLiteral("n/a"));
    EXPECT_EQ(batchColumns[2][0], QStringLiteral("00014"));
    EXPECT_EQ(batchCaptions, BatchEditCaptions());
    EXPECT_EQ(batchWidth, widthAtLoad + 3000);
    EXPECT_EQ(batchFileLabel, QStringLiteral("(BA123456.001)"));
    const QStringList texts = [&] {
        QStringList t;
        for (const RecordedPage& page : rec->lastDocument().pages)
            t << page.texts();
        return t;
    }();
    const QString date = FormatShortDate(Today());
    for (int b = 1; b <= 3; ++b)
        EXPECT_TRUE(texts.contains(QStringLiteral("Batch Edit Report (File: BA123456.001) - Record %1 out of 3 - Print Date: ").arg(b) + date))
            << b;
    EXPECT_TRUE(texts.contains(QStringLiteral("Batch Sequence Number")));
    EXPECT_TRUE(texts.contains(QStringLiteral("00013")));
    // The print setup's printer is not the one used.
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(BatchEditTest, EmptyFilesBadDatesBlankNumbersAndCutLines)
{
    auto rec = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Current"));
    ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("Current"), rec)});
    // An empty file: the captions and one empty column, printed as 1 out of 1.
    onBatchViewer = [&](frmViewBatchEdit& v) { v.cmdPrint_Click(); };
    readBatches(QByteArray());
    ASSERT_EQ(batchColumns.size(), 1);
    EXPECT_EQ(batchColumns[0], QStringList(13, QString()));
    ASSERT_FALSE(rec->documents().empty());
    bool numbered = false;
    for (const QString& t : rec->lastDocument().pages.at(0).texts())
        numbered = numbered || t.contains(QStringLiteral("Record 1 out of 1"));
    EXPECT_TRUE(numbered);
    onBatchViewer = nullptr;

    // A bad date in the older layout on line 1: the message, then the empty viewer.
    Batch bad;
    QByteArray badLine = v02(bad);
    badLine.replace(11, 6, "241399");
    dialogs->clear();
    readBatches(file({badLine, v03(Batch())}));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], QStringLiteral("This file does not appear to be a valid OHIP file.\r\nValue\tOHIP Batch Edit "
                                                     "File\r\nExpected\t\r\nLine #\t1"));
    ASSERT_EQ(batchColumns.size(), 1);
    EXPECT_EQ(batchColumns[0], QStringList(13, QString()));

    // A blank batch number keeps its column.
    Batch blank;
    blank.number = QString();
    Batch next;
    next.number = QStringLiteral("00099");
    dialogs->clear();
    readBatches(file({v03(blank), v03(next)}));
    ASSERT_EQ(batchColumns.size(), 2);
    EXPECT_EQ(batchColumns[0][0].trimmed(), QString());
    EXPECT_EQ(batchColumns[0][1], QStringLiteral("OP0001"));
    EXPECT_EQ(batchColumns[1][0], QStringLiteral("00099"));

    // Any line end; a cut last line leaves its missing fields empty, silently.
    QByteArray cut = v03(Batch());
    cut.truncate(67);
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        dialogs->clear();
        readBatches(file({v03(Batch()), cut}, end).chopped(end.size()));
        EXPECT_TRUE(dialogs->messages().isEmpty());
        ASSERT_EQ(batchColumns.size(), 2);
        EXPECT_EQ(batchColumns[0][12], QStringLiteral("BATCH TOTALS OK"));
        EXPECT_EQ(batchColumns[1][9], QStringLiteral("3"));
        EXPECT_EQ(batchColumns[1][10], QString());
        EXPECT_EQ(batchColumns[1][11], QString());
        EXPECT_EQ(batchColumns[1][12], QString());
    }
}
