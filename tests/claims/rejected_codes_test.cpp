// The ministry's codes of a rejected line, from the error report that
// rejected it to the rejected list, its print and the claim's details: a list
// longer than items.Errors holds loses no code.
#include "claims/details/frmClaimDetails.h"
#include "core/modUpgrade.h"
#include "reconciliation/EdtErrorReport.h"
#include "reconciliation/MinistryFile.h"
#include "tests/claims/ClaimListActionsFixture.h"
#include "tests/support/HxGenerator.h"
#include "tests/support/RecordingPrinter.h"

#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {

struct Rejection {
    long claim;
    const char* expl;
    QStringList claimCodes, itemCodes;
    QString whole;   // the list the ministry gave, explanatory code first
    QString stored;  // what items.Errors holds
};

// 22 characters fit; 23 keep their first five codes in Errors; 42 (a claim's
// five codes and the item's own five) keep the claim's.
const Rejection kRejections[] = {
    {1, "35", {"AC1", "VHA", "ET1"}, {"TM3", "VH9"}, "35,AC1,VHA,ET1,TM3,VH9", "35,AC1,VHA,ET1,TM3,VH9"},
    {2, "", {"AC1", "VHA", "ET1"}, {"TM3", "VH9", "EH1"}, "AC1,VHA,ET1,TM3,VH9,EH1", "AC1,VHA,ET1,TM3,VH9"},
    {3, "11", {"AC1", "VHA", "ET1", "TM3", "VH9"}, {"AC1", "VHA", "ET1", "TM3", "VH9"},
     "11,AC1,VHA,ET1,TM3,VH9,AC1,VHA,ET1,TM3,VH9", "11,AC1,VHA,ET1,TM3,VH9"},
};

class RejectedCodesTest : public ClaimListActionsTest {
protected:
    void SetUp() override
    {
        ClaimListActionsTest::SetUp();
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
        addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
        for (const Rejection& r : kRejections) {
            addClaim({r.claim, QStringLiteral("202612010001")});
            addItem({r.claim, 1});
        }
    }
    void TearDown() override
    {
        recorder.reset();
        printer.reset();
        ClaimListActionsTest::TearDown();
    }

    // The error report of kRejections, read and marked as the reconciliation does.
    void markReport()
    {
        HxGenerator g;
        g.hx1(true);
        for (const Rejection& r : kRejections) {
            HxGenClaim c;
            c.acctNum = accountOf(r.claim);
            c.codes = r.claimCodes;
            HxGenItem i;
            i.date = QDate(2026, 12, 1);
            i.diag = QStringLiteral("401");
            i.expl = QString::fromLatin1(r.expl);
            i.codes = r.itemCodes;
            g.hxh(c).hxt(i);
        }
        g.hx9();
        const QString file = path(QStringLiteral("EA123456.001"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(g.file());
        out.close();
        MinistryFileReader reader;
        ASSERT_TRUE(reader.Open(file));
        EdtErrorReport er;
        er.sFileName = QStringLiteral("EA123456.001");
        ASSERT_TRUE(ReadErrorReport(reader, er));
        reader.Close();
        MarkErrorReport(er);
        ASSERT_EQ(er.outcome, ErOutcome::Marked);
    }
    // The claim window on its rejected list, of every provider.
    frmClaim& rejectedList()
    {
        frmClaim& f = openClaim(false);
        f.tabClaims.SetTab(frmClaim::tabRejected);
        f.txtDoctor3->SetText(kAllDoctorsEntry);
        return f;
    }
    static QVariant stored(long claim, const char* column)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select %1 From items Where ClaimID = %2").arg(QLatin1String(column)).arg(claim),
                                         dao::dbOpenSnapshot);
        return rs->EOF_() ? QVariant() : rs->Fields(0);
    }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
};

TEST_F(RejectedCodesTest, EveryCodeIsStoredShownAndPrinted)
{
    markReport();
    // Errors keeps the codes that fit, as every file has the column; the
    // whole list stands beside it where that is not all of them.
    for (const Rejection& r : kRejections) {
        SCOPED_TRACE(r.claim);
        EXPECT_EQ(stored(r.claim, "Status").toInt(), 1);
        EXPECT_EQ(stored(r.claim, "Errors").toString().toStdString(), r.stored.toStdString());
        const QVariant list = stored(r.claim, "ErrorList");
        if (r.whole == r.stored)
            EXPECT_TRUE(list.isNull()) << list.toString().toStdString();
        else
            EXPECT_EQ(list.toString().toStdString(), r.whole.toStdString());
    }

    // The rejected list.
    frmClaim& f = rejectedList();
    f.LoadRejectedClaims();
    const FlexGrid& grid = *f.gridRejected;
    ASSERT_EQ(grid.TextMatrix(0, 12), QStringLiteral("Errors"));
    const QFontMetrics metrics(grid.font());
    for (const Rejection& r : kRejections) {
        SCOPED_TRACE(r.claim);
        const int row = rowOfClaim(grid, r.claim);
        ASSERT_GT(row, 0);
        EXPECT_EQ(grid.TextMatrix(row, 12).toStdString(), r.whole.toStdString());
        // Wide enough for the whole list to show.
        EXPECT_GT(grid.ColWidth(12) / 15, metrics.horizontalAdvance(r.whole));
    }

    // Its print: the Errors column of each line, read down its lines.
    f.cmdPrintRejected->click();
    ASSERT_FALSE(recorder->documents().empty());
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    const RecordedItem* header = page.findText(QStringLiteral("Errors"));
    ASSERT_TRUE(header);
    std::map<int, QString> accountRows;  // top of each line's row: its account
    for (const RecordedItem& item : page.items)
        for (const Rejection& r : kRejections)
            if (item.kind == RecordedItem::Text && item.text == accountOf(r.claim))
                accountRows[item.y] = item.text;
    ASSERT_EQ(accountRows.size(), std::size(kRejections));
    std::map<QString, QString> printed;
    const QRegularExpression codes(QStringLiteral("^[A-Z0-9,]+$"));  // not the totals under the column
    for (const RecordedItem& item : page.items) {
        if (item.kind != RecordedItem::Text || item.y <= header->y || item.x2 != header->x2 || !codes.match(item.text).hasMatch())
            continue;
        auto row = accountRows.upper_bound(item.y);
        ASSERT_NE(row, accountRows.begin()) << item.text.toStdString();
        printed[std::prev(row)->second] += item.text;
    }
    for (const Rejection& r : kRejections)
        EXPECT_EQ(printed[accountOf(r.claim)].toStdString(), r.whole.toStdString()) << r.claim;

    // The claim's details.
    for (const Rejection& r : kRejections) {
        SCOPED_TRACE(r.claim);
        frmClaimDetails& d = FormInstance<frmClaimDetails>();
        d.LoadClaimByClaim(QString::number(r.claim));
        EXPECT_EQ(d.gridItems.TextMatrix(1, frmClaimDetails::colErrors).toStdString(), r.whole.toStdString());
        UnloadForm<frmClaimDetails>();
    }
}

TEST_F(RejectedCodesTest, WhatLaterWritesErrorsLeavesNoWholeListBehind)
{
    markReport();
    // Resubmitted from the rejected list: the claim starts over.
    frmClaim& f = rejectedList();
    // By the codes: 11,... (3), 35,... (1), AC1,... (2); the first two resubmitted.
    f.sRejectedOrder = QStringLiteral("Errors");
    f.LoadRejectedClaims();
    FlexGrid& grid = *f.gridRejected;
    ASSERT_EQ(claimIdsShown(grid), QStringList({"3", "1", "2"}));
    select(grid, 1, 2);
    dialogs->answer(vbYes);
    f.cmdResubmit3_Click();
    EXPECT_EQ(stored(3, "Status").toInt(), 0);
    EXPECT_TRUE(stored(3, "Errors").isNull());
    EXPECT_TRUE(stored(3, "ErrorList").isNull());
    EXPECT_EQ(stored(2, "ErrorList").toString(), QStringLiteral("AC1,VHA,ET1,TM3,VH9,EH1")) << "another claim keeps its list";
}

// A database opened from a network folder is never upgraded: its items may
// lack the column.
TEST_F(RejectedCodesTest, AFileWithoutTheColumnGetsItWhereAListIsCut)
{
    exec(QStringLiteral("Drop Table items"));
    exec(QStringLiteral("Create Table items (ClaimID Long, ItemID Long, ServiceCode Text(5), DiagCode Text(4), "
                        "NumServ Integer, FeeSubm Currency, ServiceDate DateTime, FeePaid Currency, Status Integer, "
                        "Errors Text(22))"));
    for (const Rejection& r : kRejections)
        addItem({r.claim, 1});
    ASSERT_FALSE(HasErrorListColumn());

    // Shown as stored while there is nothing beside it.
    frmClaim& f = rejectedList();
    exec(QStringLiteral("Update items Set Status = 1, Errors = 'EH1' Where ClaimID = 1"));
    f.LoadRejectedClaims();
    EXPECT_EQ(f.gridRejected->TextMatrix(rowOfClaim(*f.gridRejected, 1), 12), QStringLiteral("EH1"));
    exec(QStringLiteral("Update items Set Status = 0, Errors = Null"));

    markReport();
    EXPECT_TRUE(HasErrorListColumn());
    EXPECT_EQ(stored(3, "Errors").toString(), QStringLiteral("11,AC1,VHA,ET1,TM3,VH9"));
    EXPECT_EQ(stored(3, "ErrorList").toString(), kRejections[2].whole);
    f.LoadRejectedClaims();
    EXPECT_EQ(f.gridRejected->TextMatrix(rowOfClaim(*f.gridRejected, 3), 12), kRejections[2].whole);
}

}  // namespace
