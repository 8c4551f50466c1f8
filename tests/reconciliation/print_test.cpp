// The remittance advice on paper, through the recording printer.
#include "tests/reconciliation/ViewerFixture.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "reconciliation/RemittancePrint.h"
#include "reconciliation/RemittanceReconcile.h"
#include "tests/support/ErrorRecorder.h"

namespace {

RaGenItem raItem(qint64 billed, qint64 paidCents, const QString& expl = QString(), const QString& code = QStringLiteral("A007A"))
{
    return RaGenItem{QDate(2024, 1, 2), 1, code, billed, paidCents, expl};
}

RaGenClaim claim(const QString& num, const QString& provider = QStringLiteral("123456"))
{
    RaGenClaim c;
    c.claimNum = num;
    c.provider = provider;
    return c;
}

int countOf(const QStringList& texts, const QString& text) { return int(texts.count(text)); }

// The texts that show: the blank cells of total rows left out.
QStringList shown(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty())
            out << t;
    return out;
}

}  // namespace

class RaPrintTest : public ViewerTest {};

TEST_F(RaPrintTest, TheChoicesDecideWhatIsPrinted)
{
    addDoctor(QStringLiteral("1"), QStringLiteral("1234"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("Ann"),
              QStringLiteral("Lee"));
    RaGenerator g;
    g.hr1().hr4(claim(QStringLiteral("AB000000001")))
        .hr5(raItem(3370, 3370))
        .hr5(raItem(3370, 3000, QStringLiteral("AD"), QStringLiteral("A008A")))
        .hr5(raItem(3370, 0, QStringLiteral("55"), QStringLiteral("A009A")))
        .hr4(claim(QStringLiteral("AB000000002"), QStringLiteral("654321")))
        .hr5(raItem(1215, 1215, QString(), QStringLiteral("G365A")));
    struct Case {
        const char* name;
        bool entire, rejected;
        QStringList printedCodes, absentCodes;
    };
    const Case cases[] = {
        {"entire", true, false, {"A007A", "A008A", "A009A", "G365A"}, {}},
        {"rejected only", false, true, {"A008A"}, {"A007A", "A009A", "G365A"}},
    };
    for (const Case& c : cases) {
        recorder->clear();
        read(g.file(), {}, c.entire, c.rejected);
        const RecordedDocument& doc = recorder->lastDocument();
        ASSERT_TRUE(doc.ended) << c.name;
        ASSERT_GE(doc.pages.size(), 2u) << c.name;
        const QStringList one = doc.pages[0].texts(), two = doc.pages[1].texts();
        EXPECT_TRUE(one.contains(QStringLiteral("1234-123456-00 Ann Lee (1)"))) << c.name;
        // The first provider closes with its totals; the second starts a page.
        EXPECT_EQ(countOf(one, QStringLiteral("Provider total")), 1) << c.name;
        EXPECT_EQ(countOf(one, QStringLiteral("Page total")), 1) << c.name;
        EXPECT_TRUE(two.contains(QStringLiteral("654321-00 (Provider not in Corvantile)"))) << c.name;
        EXPECT_TRUE(two.contains(QStringLiteral("Provider total"))) << c.name;
        const QStringList all = printedTexts();
        for (const QString& code : c.printedCodes)
            EXPECT_TRUE(all.contains(code)) << c.name << " " << code.toStdString();
        for (const QString& code : c.absentCodes)
            EXPECT_FALSE(all.contains(code)) << c.name << " " << code.toStdString();
        // Every page carries the title.
        for (const RecordedPage& page : doc.pages)
            EXPECT_TRUE(page.texts().value(1).startsWith(QStringLiteral("Remittance Advice for Dr. J. A. Smith (123456)  File: PS1234.001  Printed:")))
                << c.name;
    }
    // Rejected only: the second provider has nothing to print and totals of zero.
    const QStringList two = shown(recorder->lastDocument().pages[1].texts());
    const qsizetype total = two.indexOf(QStringLiteral("Provider total"));
    ASSERT_GE(total, 0);
    EXPECT_EQ(two.value(total + 1), QStringLiteral("$0.00"));
    EXPECT_EQ(two.value(total + 2), QStringLiteral("$0.00"));
}

TEST_F(RaPrintTest, NoPrintChoiceNothingPrinted)
{
    RaGenerator g;
    g.hr1().hr4().hr5();
    read(g.file());
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_TRUE(recorder->calls().isEmpty());
}

TEST_F(RaPrintTest, SubtotalsOnlyAfterClaimsOfTwoItemsAndARuleBeforeTheFirstHeading)
{
    gPrintRASubtotals = true;
    RaGenerator g;
    g.hr1().hr4(claim(QStringLiteral("AB000000001"))).hr5(raItem(3370, 3370)).hr5(raItem(1000, 900, QStringLiteral("AD")))
        .hr4(claim(QStringLiteral("AB000000002"))).hr5(raItem(1215, 1215));
    read(g.file(), {}, true, false);
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    const QStringList texts = shown(page.texts());
    EXPECT_EQ(countOf(texts, QStringLiteral("Total:")), 1);
    const qsizetype sub = texts.indexOf(QStringLiteral("Total:"));
    EXPECT_EQ(texts.value(sub + 1), QStringLiteral("$43.70"));
    EXPECT_EQ(texts.value(sub + 2), QStringLiteral("$42.70"));
    // The sub-total of the first claim comes before the second claim's row.
    EXPECT_LT(sub, texts.indexOf(QStringLiteral("$12.15")));
    const RecordedItem* heading = page.findText(QStringLiteral("123456-00 (Provider not in Corvantile)"));
    ASSERT_TRUE(heading);
    // Title block rules, then the claim's rule, before the heading.
    int rulesAbove = 0;
    for (const RecordedItem* rule : page.itemsOfKind(RecordedItem::Rectangle))
        rulesAbove += rule->y < heading->y;
    EXPECT_EQ(rulesAbove, 3);

    // Without the choice, no sub-total and no claim rules.
    gPrintRASubtotals = false;
    recorder->clear();
    read(g.file(), {}, true, false);
    EXPECT_EQ(countOf(printedTexts(), QStringLiteral("Total:")), 0);
}

TEST_F(RaPrintTest, PageTotalBeforeTheBottomAndNoEmptyPage)
{
    RaGenerator g;
    g.hr1().hr4();
    for (int i = 0; i < 400; ++i)
        g.hr5(raItem(100, 100));
    read(g.file(), {}, true, false);
    const RecordedDocument& doc = recorder->lastDocument();
    ASSERT_GE(doc.pages.size(), 3u);
    // Each page but the last ends its items with a page total, and every
    // page holds items: no page was started twice.
    for (size_t p = 0; p + 1 < doc.pages.size(); ++p) {
        const QStringList texts = shown(doc.pages[p].texts());
        EXPECT_EQ(countOf(texts, QStringLiteral("Page total")), 1) << p;
        EXPECT_GT(countOf(texts, QStringLiteral("A007A")), 10) << p;
        EXPECT_EQ(texts.value(texts.size() - 4), QStringLiteral("Page total")) << p;
    }
    // The page totals add up to the file.
    qint64 cents = 0;
    for (const RecordedPage& page : doc.pages) {
        const QStringList texts = shown(page.texts());
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (texts[i] == QStringLiteral("Page total"))
                cents += qint64(texts[i + 1].mid(1).toDouble() * 100 + 0.5);
    }
    EXPECT_EQ(cents, 40000);
}

TEST_F(RaPrintTest, ALayoutWithoutTheAmountColumnsPrintsCaptionsAndBlanks)
{
    for (ReportLayoutRow& row : ReportLayouts)
        if (row.ReportID == 1 && (row.Position == 11 || row.Position == 12))
            row.FieldPrinted = false;
    gPrintRASubtotals = true;
    RaGenerator g;
    g.hr1().hr4().hr5(raItem(3370, 3370)).hr5(raItem(1215, 1215));
    read(g.file(), {}, true, false);
    const QStringList texts = printedTexts();
    const qsizetype grand = texts.indexOf(QStringLiteral("Grand Totals"));
    ASSERT_GT(grand, 0);
    const QStringList body = texts.mid(0, grand);
    EXPECT_TRUE(body.contains(QStringLiteral("Provider total")));
    EXPECT_TRUE(body.contains(QStringLiteral("Total:")));
    for (const QString& t : body)
        EXPECT_FALSE(t.startsWith(QLatin1Char('$'))) << t.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Billed")));
}

// A name without its first part prints without the joining text.
TEST_F(RaPrintTest, PatientNamesFollowOption3)
{
    struct Case {
        const char* first;
        bool lastFirst;
        const char* printed;
    };
    for (const Case& c : {Case{"JOHN", true, "Smith, John"}, Case{"JOHN", false, "John Smith"}, Case{"", true, "Smith"},
                          Case{"", false, "Smith"}}) {
        SCOPED_TRACE(c.printed);
        RaGenClaim claim;
        claim.lastName = QStringLiteral("SMITH");
        claim.firstName = QLatin1String(c.first);
        RaGenerator g;
        g.hr1().hr4(claim).hr5();
        gOptions[2] = c.lastFirst;
        recorder->clear();
        read(g.file(), {}, true, false);
        EXPECT_TRUE(printedTexts().contains(QLatin1String(c.printed))) << printedTexts().join(u'|').toStdString();
    }
    gOptions[2] = false;
}

TEST_F(RaPrintTest, TheSecondLookUpFindsAProviderOfAnotherGroup)
{
    addDoctor(QStringLiteral("7"), QStringLiteral("9999"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("Ann"),
              QStringLiteral("Lee"));
    RaGenerator g;
    g.hr1().hr4().hr5();
    read(g.file(), {}, true, false);
    EXPECT_TRUE(printedTexts().contains(QStringLiteral("9999-123456-00 Ann Lee (7)")));
}

TEST_F(RaPrintTest, GrandTotalsAndTheAccountingBlockOnlyWithTransactions)
{
    RaGenerator g;
    g.hr1(RaGenPayment{QStringLiteral("123456"), QDate(2024, 1, 15), QStringLiteral("SMITH"), QStringLiteral("DR"),
                       QStringLiteral("JA"), 4585, QStringLiteral("00012345")})
        .hr4().hr5(raItem(3370, 3370)).hr5(raItem(1215, 0, QStringLiteral("AD")));
    read(g.file(), {}, true, false);
    QStringList texts = shown(printedTexts());
    const qsizetype acc = texts.indexOf(QStringLiteral("Accepted Claims"));
    ASSERT_GT(acc, 0);
    EXPECT_EQ(texts.mid(acc, 4), (QStringList{"Accepted Claims", "1", "$33.70", "$33.70"}));
    EXPECT_EQ(texts.mid(acc + 4, 4), (QStringList{"Rejected Claims", "1", "$12.15", "$0.00"}));
    EXPECT_EQ(texts.mid(acc + 8, 4), (QStringList{"Total Claims", "2", "$45.85", "$33.70"}));
    EXPECT_EQ(texts.mid(acc + 12, 2), (QStringList{"OHIP Amount Payable", "$45.85"}));
    EXPECT_EQ(texts.value(acc + 14), QStringLiteral("OHIP Payment Date"));
    EXPECT_FALSE(texts.contains(QStringLiteral("Accounting Transactions")));
    // The payment date, then only the footer line.
    EXPECT_EQ(texts.size(), acc + 17);

    g.hr7(QStringLiteral("20"), QString(), QDate(2024, 1, 10), 500, QStringLiteral("RECOVERY"));
    recorder->clear();
    read(g.file(), {}, true, false);
    texts = shown(printedTexts());
    const qsizetype block = texts.indexOf(QStringLiteral("Accounting Transactions"));
    ASSERT_GT(block, 0);
    EXPECT_EQ(texts.mid(block + 1, 4), (QStringList{"Type", "Date", "Amount", "Description"}));
    EXPECT_EQ(texts.mid(block + 5, 4), (QStringList{"Reduction", "2024/01/10", "$5.00", "Recovery"}));
}

TEST_F(RaPrintTest, PrintClaimSubtotalOfOneItemIsOnlyARule)
{
    PrnDC = recorder;
    BeginPrint(QString());
    AddReportColumns(1);
    PrintClaimSubtotal(1, C(3370), C(3370));
    PrintClaimSubtotal(2, C(4585), C(3370));
    EndPrintNoFooter();
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    EXPECT_EQ(page.itemsOfKind(RecordedItem::Rectangle).size(), 2u);
    EXPECT_EQ(page.texts(), (QStringList{"Total:", "$45.85", "$33.70"}));
}

TEST_F(RaPrintTest, AFailedReadingEndsThePrintAndShowsNoViewer)
{
    SetReconcileItemHook([](int) { RaiseError(3167, QStringLiteral("Locked."), QStringLiteral("test")); });
    ErrorRecorder errors;
    RaGenerator g;
    g.hr1().hr4().hr5();
    const LoadDataResult r = read(g.file(), {}, true, false);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_FALSE(r.remittance);
    EXPECT_EQ(viewersShown, 0);
    EXPECT_FALSE(IsLoaded<frmView>());
    EXPECT_TRUE(recorder->lastDocument().ended);
    EXPECT_FALSE(recorder->inDocument());
}
