/*
 * Gives each reconciliation test its own copy of the template database, a fixed locale and
 * scripted dialogs, with helpers to fill the database, load a remittance file and turn the outcome
 * into text. A test usually adds claims and items, writes a file with writeRa, passes its path to
 * load, and then checks the tables or the returned data. The database helpers work on gMainDb, so
 * they need a SetUp that ran to its end. SetUp also changes process-wide state, which TearDown
 * puts back or clears.
 */
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/ProgramState.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "core/controls/Form.h"
#include "reconciliation/RemittanceReconcile.h"
#include "reconciliation/frmView.h"
#include "tests/support/RowsText.h"
#include "tests/support/SettingsMirrors.h"

#include <QFile>

void ReconcileTest::SetUp()
{
    ProgramFolderTest::SetUp();
    ResetSettingsMirrors();
    gExecOptions = dao::dbFailOnError;
    // The default locale belongs to the whole process, so it is saved before being replaced.
    // Fixing it keeps number and date text independent of the machine running the tests.
    m_oldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    const QString target = path(QStringLiteral("medical.mdb"));
    const QString templ = binaryDir() + QStringLiteral("/bin/cvblank.db");
    // QFile::copy does not overwrite, so a file already at the target fails here. A failed
    // assertion ends SetUp at once, yet TearDown still runs; the old locale is already saved by
    // then.
    ASSERT_TRUE(QFile::copy(templ, target)) << templ.toStdString();
    // QFile::copy carries the permissions over, so a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gOpenedDb = dao::Database::Open(target);
    gMainDb = gOpenedDb;
    dialogs = std::make_unique<ScriptedDialogs>();
    // Modal windows are not really run. A viewer is counted and handed to onViewer if the test set
    // one, and other forms are passed over, so no test waits for a user.
    SetModalFormRunner([this](Form& form) {
        if (auto* view = qobject_cast<frmView*>(&form)) {
            ++viewersShown;
            if (onViewer)
                onViewer(*view);
        }
    });
}

void ReconcileTest::TearDown()
{
    // The runner captures this fixture, so it is removed before the fixture goes away. The item
    // hook below is cleared as well, so that it cannot reach the next test.
    SetModalFormRunner(nullptr);
    onViewer = nullptr;
    SetReconcileItemHook({});
    CloseMainDatabase();
    dialogs.reset();
    QLocale::setDefault(m_oldLocale);
    ProgramFolderTest::TearDown();
}

void ReconcileTest::addClaim(long claimID, const QString& acctNum, const QString& lName, const QString& fName, const QVariant& ra)
{
    // IDs are cast to qlonglong because a plain long is ambiguous among QVariant's constructors.
    // An invalid QVariant for ra stores Null.
    gMainDb->Execute(QStringLiteral("INSERT INTO claims (ClaimID, AcctNum, LName, FName, RA, PayProg) VALUES (?, ?, ?, ?, ?, ?)"),
                     {qlonglong(claimID), acctNum, lName, fName, ra, QStringLiteral("HCP - P")}, dao::dbFailOnError);
}

void ReconcileTest::addItem(long claimID, long itemID, const QString& code, const QDate& date, const Currency& feeSubm, int status,
                            const QVariant& feePaid, const QString& errors)
{
    // A null errors string is stored as Null, while an empty but non-null one is stored as empty
    // text. NumServ is fixed at 1.
    gMainDb->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status, FeePaid, Errors, "
                                    "NumServ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                     {qlonglong(claimID), qlonglong(itemID), code, date, feeSubm.toVariant(), status, feePaid,
                      errors.isNull() ? QVariant() : QVariant(errors)},
                     dao::dbFailOnError);
}

void ReconcileTest::addPatient(long patientID, const QString& healthNum, const QString& lName, const QString& fName)
{
    gMainDb->Execute(QStringLiteral("INSERT INTO patients (PatientID, HealthNum, LName, FName) VALUES (?, ?, ?, ?)"),
                     {qlonglong(patientID), healthNum, lName, fName}, dao::dbFailOnError);
}

ReconcileTest::ItemState ReconcileTest::item(long claimID, long itemID) const
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Status, FeePaid, FeeSubm, Errors FROM items WHERE ClaimID = ? AND ItemID = ?"),
                                     {qlonglong(claimID), qlonglong(itemID)}, dao::dbOpenSnapshot);
    // ASSERT_ macros cannot be used in a function that returns a value, so a missing item is
    // recorded as a failure and a default state is returned instead of reading past the end.
    EXPECT_FALSE(rs->EOF_()) << "no item " << claimID << "/" << itemID;
    if (rs->EOF_())
        return {};
    // The values are passed by position, so the order of the SELECT list must stay in step with
    // ItemState.
    return {rs->Fields(0), rs->Fields(1), rs->Fields(2), rs->Fields(3)};
}

QString ReconcileTest::claimField(long claimID, const QString& column) const
{
    // A column name cannot be bound as a parameter, so it is joined into the SQL; only the ID is
    // bound. A missing claim gives a marker text, which keeps it apart from an empty field.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM claims WHERE ClaimID = ?"),
                                     QVariantList{qlonglong(claimID)}, dao::dbOpenSnapshot);
    return rs->EOF_() ? QStringLiteral("<no claim>") : rs->Fields(0).toString();
}

long ReconcileTest::ministryFileRows() const
{
    // Count(*) yields one row even for an empty table, so no end-of-data check is needed.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Count(*) FROM ministryfiles"), dao::dbOpenSnapshot);
    return rs->Fields(0).toInt();
}

// The fixed row order lets a test compare two snapshots as plain strings to see whether a load
// changed anything. The applied files are optional because they can change while claims and items
// do not.
QString ReconcileTest::snapshot(bool withFiles) const
{
    QString out;
    const auto rows = [&out](const QString& sql) { out += RowsText(*gMainDb, sql); };
    rows(QStringLiteral("SELECT ClaimID, AcctNum, RA, MOHClaim, LName, FName FROM claims ORDER BY ClaimID"));
    rows(QStringLiteral("SELECT ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, FeePaid, Status, Errors FROM items "
                        "ORDER BY ClaimID, ItemID"));
    if (withFiles)
        rows(QStringLiteral("SELECT FileName, Kind, Digest, DateApplied FROM ministryfiles ORDER BY DateApplied"));
    return out;
}

QString ReconcileTest::writeRa(const QString& name, const QByteArray& content) const
{
    return writeFile(QStringLiteral("DownLoad/") + name, content);
}

LoadDataResult ReconcileTest::load(const QString& filePath, bool noReconcile)
{
    // Inputs other than the path and the reconcile switch keep their defaults.
    LoadDataInputs in;
    in.sFilePath = filePath;
    in.bNoReconcile = noReconcile;
    return LoadData(in);
}

// Puts the whole result into one string, a record per line with a prefix for its kind, so that one
// comparison covers all of it. The leading fields have no prefix and are told apart by position,
// so an empty one still takes a line.
QString ReconcileTest::dump(const RemittanceAdvice& ra)
{
    QStringList out;
    out << ra.sFileName << ra.sGroupNum << ra.txtHCP << ra.txtBillAgent << ra.txtAddress << ra.txtPaymentDate << ra.txtPayeeName
        << ra.txtTotalAmtPayable << ra.txtChequeNumber << ra.txtTotalAcc2() << ra.txtTotalRej2();
    for (const QStringList& r : ra.gridAT)
        out << QStringLiteral("AT ") + r.join(QLatin1Char('\t'));
    for (const RaPayment& p : ra.payments)
        out << QStringLiteral("HR1 ") + QStringList{p.sProviderNum, p.sPaymentDate, p.sPayeeName, p.cAmountPayable.toString(), p.sCheque}
                                            .join(QLatin1Char('\t'));
    for (const RaClaim& c : ra.claims)
        out << QStringLiteral("HR4 %1 %2 %3 %4 ").arg(c.iPayment).arg(c.iFirstItem).arg(c.iSubItems).arg(c.cSubBilled.toString())
                + c.cSubPaid.toString();
    // The accepted, rejected and unknown lists hold indexes, and the row functions turn each into
    // its text.
    for (int i : ra.accepted)
        out << QStringLiteral("ACC ") + ClaimsAcceptedRow(ra, i);
    for (int i : ra.rejected)
        out << QStringLiteral("REJ ") + ClaimsRejectedRow(ra, i);
    for (int i : ra.unknown)
        out << QStringLiteral("UNK ") + UnknownItemRow(ra, i);
    for (const QString& p : ra.messagePages)
        out << QStringLiteral("MSG ") + p;
    for (int r = 0; r < ra.stats.ServiceCodes().size(); ++r) {
        for (int c = 0; c < ra.stats.Providers().size(); ++c) {
            const RaStatistics::Cell cell = ra.stats.CellAt(r, c);
            // Not every provider has every service code, so pairs without a count are left out.
            if (cell.counted())
                out << QStringLiteral("STAT %1 %2 %3;%4").arg(ra.stats.ServiceCodes()[r], ra.stats.Providers()[c]).arg(cell.paid).arg(cell.rejected);
        }
    }
    out << QStringLiteral("TOTALS %1 %2 %3 %4 %5")
               .arg(ra.lAcceptedCount)
               .arg(ra.cAcceptedPaid.toString())
               .arg(ra.lRejectedCount)
               .arg(ra.cRejectedBilled.toString(), ra.cRejectedPaid.toString());
    return out.join(QLatin1Char('\n'));
}
