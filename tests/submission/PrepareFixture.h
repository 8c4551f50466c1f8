/*
 * Puts a claim submission into a known state, lets the program prepare it and reads back what came
 * of it. A case fills the tables through addDoctor, addClaim and addItem, runs prep().PrepareBatch
 * and then looks at the rows through batchOf, fee, count and value, and at the claim file through
 * fileBytes. The row helpers work through the global gMainDb at the moment of the call, so a case
 * that points it at another connection moves them there as well. SetUp fixes the clock and zeroes
 * the counter before any row is added, and TearDown turns anything left in the error recorder into
 * a failure.
 */
#pragma once
// The submission window over a fresh database: providers and claims are
// inserted directly, today is 2024-03-15, every report is recorded.
#include "claims/entry/ClaimWriter.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "core/WriteTransaction.h"
#include "core/modSql.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "submission/frmPrepare.h"
#include "tests/core/MainWindowFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// A claim of the solo doctor S as the claim form saves it, without its lines.
inline ClaimInput ClaimFormInput(long claimID)
{
    ClaimInput in;
    in.claimId = QString::number(claimID);
    // Padded with zeros to eight digits: claim 50 gets account 00000050.
    in.acctNum = QStringLiteral("%1").arg(claimID, 8, 10, QLatin1Char('0'));
    in.doctor = QStringLiteral("S");
    // Ten digits long when the claim number has two: claim 50 gives 1234567850.
    in.healthNum = QStringLiteral("12345678%1").arg(claimID);
    in.verCode = QStringLiteral("AB");
    in.fName = QStringLiteral("Pat");
    in.lName = QStringLiteral("Smith");
    in.dob = QStringLiteral("1970/01/01");
    in.province = QStringLiteral("ON");
    in.payProg = QStringLiteral("HCP - P");
    in.today = QDate(2024, 3, 15);
    return in;
}

class PrepareTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gExecOptions = dao::dbFailOnError;
        // The counter is a global that outlives a case, so it is zeroed here for a case not to
        // depend on those run before it.
        gDiskIDCounter = 0;
        // Batch identifiers and print dates in the cases are built on this day, as in
        // 202403150001; moving it breaks their expected texts.
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }

    void TearDown() override
    {
        // An EXPECT and not an ASSERT, so that the cleaning up below still runs when a report was
        // recorded.
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
        // Drops a runner that a case or a derived SetUp installed, as MeanwhileTest does.
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        // Objects given to deleteLater go only when their event is handled; handling it here
        // removes them before the printers and the base fixture are taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrnDC.reset();
        PrinterSetupDC.reset();
        // Options a case may have switched on are globals too; these two are put back for the next
        // case.
        gOptions[12] = gOptions[17] = false;
        MainWindowTest::TearDown();
    }

    static void exec(const QString& sql, const QVariantList& values = {})
    {
        // With dbFailOnError a statement that cannot be carried out raises an error, so a case
        // does not go on with rows missing. The values fill the question marks in order.
        gMainDb->Execute(sql, values, dao::dbFailOnError);
    }

    static void addDoctor(const QString& id, const QString& group, const QString& provider, const QString& specialty,
                          const QVariant& modifier = QVariant(), const QVariant& location = QVariant())
    {
        // The last name is made from the identifier, so doctor A appears in printed titles as Ann
        // DocA.
        exec(QStringLiteral("Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice, FName, LName, "
                            "Modifier, LocationCode) Values (?, ?, ?, ?, 'N', 'Ann', ?, ?, ?)"),
             {id, group, provider, specialty, QStringLiteral("Doc") + id, modifier, location});
    }

    // A pending claim of the provincial plan; returns its ClaimID.
    static long addClaim(long claimID, const QString& doctor, const QString& acct, const QString& payProg,
                         const QVariant& health = QStringLiteral("2222222222"), const QVariant& dob = QDate(1970, 1, 1),
                         const QString& batch = QStringLiteral("000000000000"), const QVariant& created = QDate(2024, 3, 1))
    {
        // VersionCode, Sex and Province are not given here; a case that needs them sets them
        // afterwards. The batch of twelve zeros is what makes the claim pending.
        exec(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, HealthNum, DOB, FName, "
                            "LName, DateCreated) Values (?, ?, ?, ?, ?, ?, ?, 'Pat', 'Smith', ?)"),
             {QVariant::fromValue(claimID), batch, acct, doctor, payProg, health, dob, created});
        return claimID;
    }

    static void addItem(long claimID, int itemID, const QVariant& code, qint64 cents, const QDate& date,
                        const QVariant& diag = QStringLiteral("401"), int numServ = 1)
    {
        // The fee comes in cents and is stored as an amount: 3370 becomes 33.70. The code is a
        // QVariant so that a case can store Null.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                            "Status) Values (?, ?, ?, ?, ?, ?, ?, 0)"),
             {QVariant::fromValue(claimID), itemID, code, diag, numServ,
              QVariant::fromValue(Currency::fromCents(cents)), date});
    }

    // count pending claims of doctor from ClaimID (and account number) first
    // on, itemsEach items of 33.70 each and extraItems more on the last one;
    // inserted in one transaction, the items a statement per ItemID.
    static void addPendingClaims(const QString& doctor, long first, long count, int itemsEach, int extraItems = 0)
    {
        WriteTransaction trans(*gMainDb);
        // The claims go in first, because the items below are selected from them. Adding the
        // number to 1000000000 gives a ten-digit health number: claim 50 gets 1000000050.
        for (long id = first; id < first + count; ++id)
            exec(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, HealthNum, VersionCode, "
                                "DOB, FName, LName, DateCreated) Values (?, '000000000000', ?, ?, 'HCP - P', ?, 'AB', ?, "
                                "'Pat', 'Smith', ?)"),
                 {QVariant::fromValue(id), QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')), doctor,
                  QStringLiteral("%1").arg(1000000000 + id), QDate(1970, 1, 1), QDate(2024, 3, 1)});
        // count must be at least 1 when extraItems is given, since the extra items go to this
        // claim whether or not the loop above inserted it.
        const long last = first + count - 1;
        // With first 100, count 3, itemsEach 2 and extraItems 1, items 1 and 2 go to claims 100 to
        // 102 and item 3 to claim 102 alone: seven rows by three statements. The range goes by
        // ClaimID and not by doctor, so no other claims may lie in it.
        for (int item = 1; item <= itemsEach + extraItems; ++item)
            exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                                "Status) Select ClaimID, ?, 'A007A', '401', 1, ?, ?, 0 From claims Where ClaimID Between ? "
                                "And ?"),
                 {item, QVariant::fromValue(Currency::fromCents(3370)), QDate(2024, 3, 1),
                  QVariant::fromValue(item <= itemsEach ? first : last), QVariant::fromValue(last)});
        trans.Commit();
    }

    // No provider, claim or batch left, and no claim file in folder: a table's next case starts afresh.
    static void clearPreparations(const QString& folder)
    {
        for (const char* table : {"batches", "items", "claims", "doctors"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(table));
        forgetBatchIDs();
        // folder must end with a slash, as the file name is appended to it directly.
        for (const QString& file : QDir(folder).entryList({QStringLiteral("H*")}, QDir::Files))
            QFile::remove(folder + file);
        gDiskIDCounter = 0;
    }

    // The last batch identifier given is kept beside the batches: an office
    // started afresh has given none.
    static void forgetBatchIDs()
    {
        // The table is looked for first, because exec would raise an error if it did not exist.
        if (gMainDb->TableExists(QStringLiteral("numbermarks")))
            exec(QStringLiteral("Delete From numbermarks Where Kind = 'BatchID'"));
    }

    static QVariant value(const QString& sql, const QVariantList& values = {})
    {
        // First column of the first row. No row gives an invalid QVariant, so batchOf returns an
        // empty text for a claim that does not exist.
        auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenSnapshot);
        return rs->EOF_() ? QVariant() : rs->Fields(0);
    }
    static QString batchOf(long claimID)
    {
        return value(QStringLiteral("Select BatchID From claims Where ClaimID = ?"), {QVariant::fromValue(claimID)})
            .toString();
    }
    static QString fee(long claimID, int itemID)
    {
        return NullToCurrency(value(QStringLiteral("Select FeeSubm From items Where ClaimID = ? And ItemID = ?"),
                                    {QVariant::fromValue(claimID), itemID}))
            .toFixed(2);
    }
    static long count(const QString& sql) { return NullToLong(value(sql)); }

    QByteArray fileBytes(const QString& name) const
    {
        // A file that cannot be opened reads as empty, so a missing file and an empty one look
        // alike to the caller.
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray fixture(const QString& name)
    {
        QFile f(sourceDir() + QStringLiteral("/tests/submission/fixtures/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static frmPrepare& prep() { return FormInstance<frmPrepare>(); }

    // Every row of the claim selected in a claim list.
    static void selectClaim(FlexGrid& grid, const QString& claimID)
    {
        // Row 0 is the header, so 0 can stand for "not found yet". The claim's rows must lie
        // together, as everything from first to last is selected: a claim on rows 2 and 3 gives 2
        // and 3.
        int first = 0, last = 0;
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, grid.Cols() - 1) == claimID) {
                first = first ? first : r;
                last = r;
            }
        grid.SetRow(first);
        grid.SetRowSel(last);
    }
    // The account's row chosen in the patient's history and its Re-submit pressed.
    static void resubmitFromHistory(long patientID, const QString& account)
    {
        frmPatients& p = FormInstance<frmPatients>();
        p.Show();
        // What an earlier Re-submit left to run (the claim window shown) runs before the look-up.
        QCoreApplication::processEvents();
        p.ClearPage();
        p.txtFields[frmPatients::boxPatientID].SetText(QString::number(patientID));
        p.cmdOK_Click();
        p.tabPatient.SetTab(frmPatients::pageHistory);
        FlexGrid& h = *p.gridHistory;
        // If the account is listed more than once, the last of its rows is the one chosen.
        for (int r = 1; r < h.Rows(); ++r)
            if (h.TextMatrix(r, 1) == account)
                h.SetRow(r);
        // Without a match the grid's row stays where it was; stopping here keeps Re-submit from
        // being pressed on another account. The ASSERT leaves this helper, not the calling test.
        ASSERT_EQ(h.TextMatrix(h.Row(), 1), account);
        p.cmdResubmit_Click();
    }

    // As a member it exists before SetUp and until after TearDown.
    ErrorRecorder errors;
};
