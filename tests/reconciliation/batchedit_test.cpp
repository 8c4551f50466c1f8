// The batch edit report: its two record layouts, the rejection mark, the
// transposed viewer and its print.
#include "tests/reconciliation/ReportsFixture.h"

#include "core/Conversions.h"
#include "core/controls/Twips.h"
#include "platform/printer/Printer.h"
#include "reconciliation/BatchEdit.h"

#include <QScreen>
#include <functional>
#include <random>

namespace {

// The fields of one record, with defaults that make a valid line in either layout, so a test sets
// just those it is about.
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
    // Blanks fill the field on the left, as in the file; the reader is expected to give back "3",
    // and "12" for the records.
    QString claims = QStringLiteral("    3");
    QString records = QStringLiteral("    12");
    QDate processed = QDate(2024, 1, 12);
    QString message = QStringLiteral("BATCH TOTALS OK");
};

// Writes text into a fixed field, counting positions from 1 as the layouts do. Text that is too
// long is cut and text that is too short is filled with blanks. For example, pos 7 and len 5 cover
// indexes 6 to 10 and need a line of at least 11 characters.
void put(QByteArray& line, int pos, int len, const QString& text)
{
    // The line grows first, so that the replaced range lies wholly inside it and later fields keep
    // their positions.
    if (line.size() < pos - 1 + len)
        line = line.leftJustified(pos - 1 + len, ' ');
    line.replace(pos - 1, len, text.toLatin1().left(len).leftJustified(len, ' '));
}

// Builds the current layout, marked by HEBV03 at the start. The fields follow one another without
// gaps, and the message takes positions 82 to 121, so a full line has 121 characters.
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

// Builds the older layout, which has no mark, a creation date with a two-digit year and no
// processing date. The message takes positions 66 to 105.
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
    // The name on disk begins with "!b", while the viewer's label and the print are expected to
    // say BA123456.001. Error messages give the path with the name as it is on disk.
    LoadDataResult readBatches(const QByteArray& content) { return readAs(QStringLiteral("!bA123456.001"), content); }
};

// Hands single lines straight to BatchEditFields, with no file or viewer in between. Apart from
// the message and the processing date, both layouts must give the same fields.
TEST_F(BatchEditTest, FieldsOfBothLayoutsAndTheRejectionMark)
{
    // With 39 characters, an R added behind them lands on the 40th and last position of the
    // message field, where it marks a rejection.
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
    // One blank, 38 characters and the R fill all 40 positions, so the R is in the last place here
    // too. Even so, the expected message keeps the R and gets no "(Rejected)": a leading blank
    // means there is no mark.
    leadingBlank.message = QLatin1Char(' ') + full39.left(38) + QLatin1Char('R');
    Batch shortR;
    // The R is the 12th character and blanks follow it up to the 40th, so it is part of the
    // message.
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
        // The 13 fields come in the order of the viewer's rows. The other tests rely on these
        // indexes: 0 number, 9 claims, 10 records, 11 processing date, 12 message.
        ASSERT_EQ(f->size(), 13) << c.name;
        const QStringList expected{QStringLiteral("00012"), QStringLiteral("OP0001"), QStringLiteral("2024/01/10"),
                                   QStringLiteral("0001"), QStringLiteral("MS000000001"), QStringLiteral("ME001"),
                                   QStringLiteral("HCP/WCB"), QStringLiteral("1234"), QStringLiteral("123456"),
                                   QStringLiteral("3"), QStringLiteral("12"), c.processed, c.message};
        EXPECT_EQ(*f, expected) << c.name;
    }
}

// Follows three batches from the file through the viewer to the print. The middle one uses the
// older layout, so its processing date must read n/a.
TEST_F(BatchEditTest, EveryBatchIsAColumnAndThePrintNumbersThem)
{
    // A second recording device, installed as a printer under its own name. The print must end up
    // here, while the fixture's recorder stays without a document.
    auto rec = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Current"));
    ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("Current"), rec)});
    Batch second;
    second.number = QStringLiteral("00013");
    Batch third;
    third.number = QStringLiteral("00014");
    int widthAtLoad = 0;
    // The print has to be started from the hook, while the viewer is still shown.
    onBatchViewer = [&](frmViewBatchEdit& v) { v.cmdPrint_Click(); };
    // The width of a fresh viewer, for comparison.
    {
        frmViewBatchEdit& fresh = FormInstance<frmViewBatchEdit>();
        widthAtLoad = fresh.Width();
        // Unloaded before the file is read, so that the read does not go on with this instance.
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
    // Gathers the texts of all pages, so the checks do not depend on how the records are spread
    // over them.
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

// Goes through input that is empty, wrong or incomplete, and checks which cases give a message and
// which columns the viewer still shows.
TEST_F(BatchEditTest, EmptyFilesBadDatesBlankNumbersAndCutLines)
{
    auto rec = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Current"));
    ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("Current"), rec)});
    // An empty file: the captions and one empty column, printed as 1 out of 1.
    onBatchViewer = [&](frmViewBatchEdit& v) { v.cmdPrint_Click(); };
    readBatches(QByteArray());
    ASSERT_EQ(batchColumns.size(), 1);
    EXPECT_EQ(batchColumns[0], QStringList(13, QString()));
    // Checked first because the title and page 0 are taken from the last document, which must
    // exist.
    ASSERT_FALSE(rec->documents().empty());
    EXPECT_EQ(rec->lastDocument().title, "Batch Edit Report") << "what a PDF file of it is named by";
    bool numbered = false;
    for (const QString& t : rec->lastDocument().pages.at(0).texts())
        numbered = numbered || t.contains(QStringLiteral("Record 1 out of 1"));
    EXPECT_TRUE(numbered);
    // The cases below look at the columns and messages only, so nothing is printed any more.
    onBatchViewer = nullptr;

    // A bad date in the older layout on line 1: the message, then the empty viewer.
    Batch bad;
    QByteArray badLine = v02(bad);
    // Index 11 is position 12, where the older layout has its yyMMdd date. Month 13 and day 99
    // make 241399 no date at all.
    badLine.replace(11, 6, "241399");
    dialogs->clear();
    readBatches(JoinLines({badLine, v03(Batch())}));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], QStringLiteral("This file does not appear to be a valid OHIP file.\r\nValue\tOHIP Batch Edit "
                                                     "File\r\nExpected\t\r\nLine #\t1") +
                                          inFile(QStringLiteral("!bA123456.001")));
    // The good second line does not appear either: the bad date ends the reading, and the viewer
    // shows one empty column as for an empty file.
    ASSERT_EQ(batchColumns.size(), 1);
    EXPECT_EQ(batchColumns[0], QStringList(13, QString()));

    // A blank batch number keeps its column.
    Batch blank;
    // put fills the five positions with blanks, so the other fields stay where they belong.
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
    // Position 67 is the last of the claims field, at 63 to 67. The claims count is therefore
    // whole, and the records, processing date and message are gone.
    cut.truncate(67);
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        dialogs->clear();
        // Chopping the last line end leaves the cut line closed by the end of the file alone.
        readBatches(JoinLines({v03(Batch()), cut}, end).chopped(end.size()));
        EXPECT_TRUE(dialogs->messages().isEmpty());
        ASSERT_EQ(batchColumns.size(), 2);
        EXPECT_EQ(batchColumns[0][12], QStringLiteral("BATCH TOTALS OK"));
        EXPECT_EQ(batchColumns[1][9], QStringLiteral("3"));
        EXPECT_EQ(batchColumns[1][10], QString());
        // A missing processing date in the current layout is empty; n/a is kept for the older
        // layout.
        EXPECT_EQ(batchColumns[1][11], QString());
        EXPECT_EQ(batchColumns[1][12], QString());
    }
}

// Sixty batches in alternating layouts, odd numbers current and even numbers older, check the
// order of columns and printed records and how far the window may widen.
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
    // Position and width are measured here because the form is closed by the time readBatches
    // returns.
    onBatchViewer = [&](frmViewBatchEdit& v) {
        right = v.Left() + v.Width();
        widthAtShow = v.Width();
        // right() gives the last pixel inside the screen, so 1 is added to reach its edge: a
        // screen 1920 pixels wide that starts at 0 has right() 1919 and its edge at 1920.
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
    // Together with the check above, this puts the window's right side at the screen's edge, with
    // one pixel allowed for converting between twips and pixels.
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

// Fills the viewer directly, without a file, and compares one AddCols call, four AddCol calls and
// two AddCols calls. Columns, window width and the height of the message row must not depend on
// the way taken.
TEST_F(BatchEditTest, BatchesAddedTogetherOrOneByOneGiveTheSameViewer)
{
    // A message that wraps to more lines than the row was drawn for.
    const QString wrapping = QStringLiteral("WWWWW WWWWW WWWWW WWWWW WWWWW WWWWW WWW");
    const auto batch = [](const QString& number, const QString& message) {
        // Thirteen cells as in a real batch; the tests here look at the number and the message, so
        // the rest is a plain x.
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
    // Copies the values out of the form, so they can be compared after it is unloaded.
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
    // Each way of filling starts from a newly loaded form and unloads it afterwards; otherwise the
    // batches of one run would be added to those of the run before.
    const auto viewer = [&](const std::function<void(frmViewBatchEdit&)>& fill) {
        frmViewBatchEdit& v = FormInstance<frmViewBatchEdit>();
        fill(v);
        const Shown s = shown(v);
        UnloadForm<frmViewBatchEdit>();
        return s;
    };
    const Shown together = viewer([&](frmViewBatchEdit& v) { v.AddCols(batches); });
    const Shown oneByOne = viewer([&](frmViewBatchEdit& v) {
        // AddCol takes a batch as one text with tabs between the cells, where AddCols takes lists.
        for (const QStringList& b : batches)
            v.AddCol(b.join(QLatin1Char('\t')));
    });
    const Shown split = viewer([&](frmViewBatchEdit& v) {
        v.AddCols({batches[0], batches[1]});
        v.AddCols({batches[2], batches[3]});
    });
    // Leaves out both wrapping messages, to get the row height without wrapping as a measure for
    // the others.
    const Shown shortOnly = viewer([&](frmViewBatchEdit& v) { v.AddCols({batches[0], batches[2]}); });
    ASSERT_EQ(together.columns.size(), 4);
    EXPECT_EQ(together.columns[1][0], QString());  // a batch without a number keeps its column
    EXPECT_EQ(together.columns[3][0], QStringLiteral("00004"));
    EXPECT_EQ(together.columns[3][12], wrapping);
    EXPECT_EQ(shortOnly.messageHeight, 900);
    // Shows that the long message really raised the row, so the equal heights checked below mean
    // something.
    EXPECT_GT(together.messageHeight, 900);
    for (const Shown* other : {&oneByOne, &split}) {
        EXPECT_EQ(other->columns, together.columns);
        EXPECT_EQ(other->width, together.width);
        EXPECT_EQ(other->messageHeight, together.messageHeight);
    }
}

TEST_F(BatchEditTest, EachBatchReadsAsItsLineAloneWhateverCameBefore)
{
    // The reader works out only what changed since the batch before: every
    // batch must still read as its line read alone. Lines of both layouts,
    // repeated and changed fields, numbers of digits and not, messages past
    // the few looked through, cut and over-long lines, bytes changed at
    // random (a fixed seed) away from the layout mark and the older date.
    const QStringList messages = [] {
        QStringList m{QStringLiteral("BATCH TOTALS OK"), QStringLiteral("CLAIMS BATCH REFUSED: HEADER TOTALS BADR")};
        for (int i = 0; i < 12; ++i)
            m << QStringLiteral("MESSAGE %1").arg(i);
        return m;
    }();
    QList<QByteArray> lines;
    // The fixed seed lets a failing line be met again when the same build runs once more.
    std::mt19937 random(20240110);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    QByteArray before = v03(Batch());
    for (int n = 0; n < 3000; ++n) {
        Batch b;
        // Three numbers in four are five digits; the others are blank, contain a letter, end in a
        // blank or are too short.
        b.number = pick(4) ? QStringLiteral("%1").arg(n % 100000, 5, 10, QLatin1Char('0'))
                           : QStringList{QString(), QStringLiteral("A0012"), QStringLiteral("0001 "), QStringLiteral("12")}[pick(4)];
        b.microStart = pick(3) ? QStringLiteral("MS000000001") : QStringLiteral("MS%1").arg(n, 9, 10, QLatin1Char('0'));
        // Two times in three one of the first two messages is taken, so that neighbouring lines
        // often repeat a message; otherwise any of the fourteen.
        b.message = messages[pick(3) ? pick(2) : pick(int(messages.size()))];
        b.claims = QString::number(pick(3)).rightJustified(5, QLatin1Char(' '));
        b.processed = QDate(2024, 1, 12).addDays(pick(3));
        const bool older = pick(5) == 0;
        QByteArray line = older ? v02(b) : v03(b);
        // Cases 0 to 2 repeat, cut or lengthen the line; the other three values leave it as built.
        switch (pick(6)) {
        case 0:
            line = before;  // the same again, or with a byte or two changed
            for (int k = pick(3); k > 0; --k) {
                const int at = pick(140);
                // Index 139 can lie past the end of a line, so the line is first filled with
                // blanks up to the chosen byte.
                if (at >= line.size())
                    line = line.leftJustified(at + 1, ' ');
                if ((at < 3 || at > 5) && (!line.startsWith("HEB") || at < 11 || at > 16))
                    line[at] = "0A9 /R\xE9"[pick(7)];
            }
            break;
        case 1:
            // Three cuts in four leave 60 to 129 characters, around the later fields; the rest
            // leave 1 to 20. A line that is already shorter stays as it is.
            line.truncate(std::min<qsizetype>(line.size(), pick(4) ? 60 + pick(70) : 1 + pick(20)));
            break;
        case 2:
            line += QByteArray(pick(30), "xy"[pick(2)]);
            break;
        default:
            break;
        }
        if (!line.startsWith("HEBV03") && IsDate(DateFromYYMMDD(QString::fromLatin1(line.mid(11, 6)))) == false)
            continue;  // an older record with no date stops the reading
        lines << line;
        // Set for kept lines alone, so a repeated line follows its model directly in the file.
        before = line;
    }
    const QString path = writeRa(QStringLiteral("BA123456.002"), JoinLines(lines));
    BatchEditBatches byField;
    std::vector<QStringList> byBatch;
    MinistryFileReader file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(ReadBatchEdit(file, byField));
    // Opened again so that the second read starts at the first line. The two calls differ in the
    // type they fill, and both must agree with the lines read alone.
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(ReadBatchEdit(file, byBatch));
    file.Close();
    // The counts are checked before the loop, which uses the same index for the lines and both
    // results.
    ASSERT_EQ(byField.size(), size_t(lines.size()));
    ASSERT_EQ(byBatch.size(), size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QStringList> alone = BatchEditFields(QString::fromLatin1(lines[i]));
        ASSERT_TRUE(alone) << i;
        ASSERT_EQ(byField[size_t(i)], *alone) << i << ": " << lines[i].constData();
        ASSERT_EQ(byBatch[size_t(i)], *alone) << i << ": " << lines[i].constData();
    }

    // The texts are shared, not tied: changing one changes no other, and
    // they outlive what read them.
    QString copy = byField.Text(1, 0);
    const QString kept = copy;
    copy[0] = QLatin1Char('#');
    EXPECT_EQ(byField.Text(1, 1), kept);
    EXPECT_EQ(byBatch[1][1], kept);
    const std::vector<QStringList> again = byBatch;
    // Both sources are emptied while again still holds its copy; its texts must stay whole after
    // that.
    byField = BatchEditBatches();
    byBatch.clear();
    EXPECT_EQ(again[0], *BatchEditFields(QString::fromLatin1(lines[0])));
    QString number = again[0][0];
    // The element behind the last character must be the closing zero that users of utf16() count
    // on.
    EXPECT_EQ(number.utf16()[number.size()], 0);
}

// Compares the two AddCols overloads, one taking the fields as ReadBatchEdit leaves them and one
// taking a list for each batch, in an empty viewer, after other batches and with nothing to add.
TEST_F(BatchEditTest, BatchesReadFieldByFieldShowAsBatchesAddedOneByOne)
{
    // LoadData hands the viewer the fields as its rows in one piece; the
    // viewer must look as when the same batches are added as lists, caption
    // cells, widths, heights and the current cell included.
    const QString wrapping = QStringLiteral("WWWWW WWWWW WWWWW WWWWW WWWWW WWWWW WWW");
    QList<QByteArray> lines;
    for (int n = 1; n <= 9; ++n) {
        Batch b;
        b.number = n == 4 ? QString() : QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        // Batches 3, 6 and 9 get the long message and batch 4 has no number, so the row height and
        // a blank heading cell are covered too.
        b.message = n % 3 ? QStringLiteral("BATCH TOTALS OK") : wrapping;
        lines << (n % 2 ? v03(b) : v02(b));
    }
    const QString path = writeRa(QStringLiteral("BA123456.003"), JoinLines(lines));
    BatchEditBatches batches;
    MinistryFileReader file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(ReadBatchEdit(file, batches));
    file.Close();
    // The same batches turned into lists, so that both overloads are given equal content.
    std::vector<QStringList> lists;
    for (size_t b = 0; b < batches.size(); ++b)
        lists.push_back(batches[b]);

    // Writes the state of the viewer as lines of text, so one comparison covers everything and a
    // failure names the row or column that differs.
    const auto shown = [](const std::function<void(frmViewBatchEdit&)>& fill) {
        frmViewBatchEdit& v = FormInstance<frmViewBatchEdit>();
        fill(v);
        QStringList s;
        // The current cell has to be noted first, because the loop over the rows moves it.
        s << QStringLiteral("width %1 batches %2 at %3,%4").arg(v.Width()).arg(v.BatchCount()).arg(v.gridB.Row()).arg(v.gridB.Col());
        for (int c = 0; c < v.gridB.Cols(); ++c)
            s << QStringLiteral("col %1 width %2 align %3").arg(c).arg(v.gridB.ColWidth(c)).arg(v.gridB.ColAlignment(c));
        for (int r = 0; r < v.gridB.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < v.gridB.Cols(); ++c)
                cells << v.gridB.TextMatrix(r, c);
            s << QStringLiteral("row %1 height %2: ").arg(r).arg(v.gridB.RowHeight(r)) + cells.join(QLatin1Char('|'));
            // The Cell functions below answer for the current cell, so it is moved to each caption
            // in turn.
            v.gridB.SetRow(r);
            v.gridB.SetCol(0);
            s << QStringLiteral("caption bold %1 back %2 align %3")
                     .arg(v.gridB.CellFontBold())
                     .arg(v.gridB.CellBackColor())
                     .arg(v.gridB.CellAlignment());
        }
        UnloadForm<frmViewBatchEdit>();
        return s;
    };
    const QStringList asLists = shown([&](frmViewBatchEdit& v) { v.AddCols(lists); });
    const QStringList asFields = shown([&](frmViewBatchEdit& v) { v.AddCols(batches); });
    EXPECT_EQ(asFields, asLists);
    // 900 is the height without wrapping. If the row still had it, the comparison above would say
    // nothing about wrapping.
    EXPECT_TRUE(asLists.filter(QStringLiteral("row 12 height 900:")).isEmpty());  // the long message wraps

    // Added after other batches, field by field or as lists, alike too.
    const std::vector<QStringList> firstTwo{lists[0], lists[1]};
    // Two batches are in place before the nine are added, so the viewer ends up with eleven.
    const QStringList afterLists = shown([&](frmViewBatchEdit& v) {
        v.AddCols(firstTwo);
        v.AddCols(lists);
    });
    const QStringList afterFields = shown([&](frmViewBatchEdit& v) {
        v.AddCols(firstTwo);
        v.AddCols(batches);
    });
    EXPECT_EQ(afterFields, afterLists);
    // Makes sure the first two batches leave a trace; if the second call replaced them, both texts
    // would be equal.
    EXPECT_NE(afterLists, asLists);

    // No batches leave the viewer as loaded.
    const QStringList none = shown([&](frmViewBatchEdit& v) { v.AddCols(BatchEditBatches()); });
    const QStringList noLists = shown([&](frmViewBatchEdit& v) { v.AddCols(std::vector<QStringList>()); });
    EXPECT_EQ(none, noLists);
}
