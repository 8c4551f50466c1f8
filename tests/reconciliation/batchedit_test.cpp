// The batch edit report: its two record layouts, the rejection mark, the
// transposed viewer and its print.
#include "tests/reconciliation/ReportsFixture.h"

#include "core/Conversions.h"
#include "core/controls/Twips.h"
#include "platform/printer/Printer.h"
#include "reconciliation/BatchEdit.h"

#include <QScreen>
#include <functional>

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
    const LoadDataResult r = readBatches(JoinLines({v03(Batch()), v02(second), v03(third)}));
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
    readBatches(JoinLines({badLine, v03(Batch())}));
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
    readBatches(JoinLines({v03(blank), v03(next)}));
    ASSERT_EQ(batchColumns.size(), 2);
    EXPECT_EQ(batchColumns[0][0].trimmed(), QString());
    EXPECT_EQ(batchColumns[0][1], QStringLiteral("OP0001"));
    EXPECT_EQ(batchColumns[1][0], QStringLiteral("00099"));

    // Any line end; a cut last line leaves its missing fields empty, silently.
    QByteArray cut = v03(Batch());
    cut.truncate(67);
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        dialogs->clear();
        readBatches(JoinLines({v03(Batch()), cut}, end).chopped(end.size()));
        EXPECT_TRUE(dialogs->messages().isEmpty());
        ASSERT_EQ(batchColumns.size(), 2);
        EXPECT_EQ(batchColumns[0][12], QStringLiteral("BATCH TOTALS OK"));
        EXPECT_EQ(batchColumns[1][9], QStringLiteral("3"));
        EXPECT_EQ(batchColumns[1][10], QString());
        EXPECT_EQ(batchColumns[1][11], QString());
        EXPECT_EQ(batchColumns[1][12], QString());
    }
}

TEST_F(BatchEditTest, ManyBatchesKeepTheirOrderAndTheWindowStopsAtTheScreensEdge)
{
    auto rec = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Current"));
    ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("Current"), rec)});
    constexpr int kBatches = 60;  // far wider than any screen at a column each
    QList<QByteArray> lines;
    for (int n = 1; n <= kBatches; ++n) {
        Batch b;
        b.number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        lines << (n % 2 ? v03(b) : v02(b));
    }
    int right = 0, screenRight = 0, widthAtShow = 0, widthAtLoad = 0;
    {
        frmViewBatchEdit& fresh = FormInstance<frmViewBatchEdit>();
        widthAtLoad = fresh.Width();
        UnloadForm<frmViewBatchEdit>();
    }
    onBatchViewer = [&](frmViewBatchEdit& v) {
        right = v.Left() + v.Width();
        widthAtShow = v.Width();
        screenRight = PixelsToTwips(v.screen()->geometry().right() + 1);
        v.cmdPrint_Click();
    };
    readBatches(JoinLines(lines));
    ASSERT_EQ(batchColumns.size(), kBatches);
    for (int n = 1; n <= kBatches; ++n) {
        EXPECT_EQ(batchColumns[n - 1][0], QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))) << n;
        EXPECT_EQ(batchColumns[n - 1][11], n % 2 ? QStringLiteral("2024/01/12") : QStringLiteral("n/a")) << n;
    }
    EXPECT_GT(widthAtShow, widthAtLoad);
    EXPECT_LE(right, screenRight);
    EXPECT_GE(right, screenRight - TwipsPerPixelX());
    QStringList texts;
    for (const RecordedPage& page : rec->lastDocument().pages)
        texts << page.texts();
    // Every record printed in order, under its own heading.
    const QStringList headings = texts.filter(QStringLiteral("Batch Edit Report (File: BA123456.001) - Record "));
    ASSERT_EQ(headings.size(), kBatches);
    for (int b = 1; b <= kBatches; ++b)
        EXPECT_TRUE(headings[b - 1].startsWith(QStringLiteral("Batch Edit Report (File: BA123456.001) - Record %1 out of 60 - ").arg(b)))
            << b;
}

TEST_F(BatchEditTest, BatchesAddedTogetherOrOneByOneGiveTheSameViewer)
{
    // A message that wraps to more lines than the row was drawn for.
    const QString wrapping = QStringLiteral("WWWWW WWWWW WWWWW WWWWW WWWWW WWWWW WWW");
    const auto batch = [](const QString& number, const QString& message) {
        QStringList cells(13, QStringLiteral("x"));
        cells[0] = number;
        cells[12] = message;
        return cells;
    };
    const std::vector<QStringList> batches{batch(QStringLiteral("00001"), QStringLiteral("OK")),
                                           batch(QString(), wrapping), batch(QStringLiteral("00003"), QStringLiteral("OK")),
                                           batch(QStringLiteral("00004"), wrapping)};
    struct Shown {
        QList<QStringList> columns;
        int width = 0;
        int messageHeight = 0;
    };
    const auto shown = [](frmViewBatchEdit& v) {
        Shown s;
        for (int c = 1; c < v.gridB.Cols(); ++c) {
            QStringList cells;
            for (int r = 0; r < v.gridB.Rows(); ++r)
                cells << v.gridB.TextMatrix(r, c);
            s.columns << cells;
        }
        s.width = v.Width();
        s.messageHeight = v.gridB.RowHeight(12);
        return s;
    };
    const auto viewer = [&](const std::function<void(frmViewBatchEdit&)>& fill) {
        frmViewBatchEdit& v = FormInstance<frmViewBatchEdit>();
        fill(v);
        const Shown s = shown(v);
        UnloadForm<frmViewBatchEdit>();
        return s;
    };
    const Shown together = viewer([&](frmViewBatchEdit& v) { v.AddCols(batches); });
    const Shown oneByOne = viewer([&](frmViewBatchEdit& v) {
        for (const QStringList& b : batches)
            v.AddCol(b.join(QLatin1Char('\t')));
    });
    const Shown split = viewer([&](frmViewBatchEdit& v) {
        v.AddCols({batches[0], batches[1]});
        v.AddCols({batches[2], batches[3]});
    });
    const Shown shortOnly = viewer([&](frmViewBatchEdit& v) { v.AddCols({batches[0], batches[2]}); });
    ASSERT_EQ(together.columns.size(), 4);
    EXPECT_EQ(together.columns[1][0], QString());  // a batch without a number keeps its column
    EXPECT_EQ(together.columns[3][0], QStringLiteral("00004"));
    EXPECT_EQ(together.columns[3][12], wrapping);
    EXPECT_EQ(shortOnly.messageHeight, 900);
    EXPECT_GT(together.messageHeight, 900);
    for (const Shown* other : {&oneByOne, &split}) {
        EXPECT_EQ(other->columns, together.columns);
        EXPECT_EQ(other->width, together.width);
        EXPECT_EQ(other->messageHeight, together.messageHeight);
    }
}
