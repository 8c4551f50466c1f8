/*
 * Stores claims and items directly in the database with defaults for whatever a test does not
 * name, then drives and reads the grids and boxes that show them. The locale and login globals are
 * saved in SetUp, fixed for the test and put back in TearDown. The grid helpers rely on row 0
 * being the header and on the last column holding the ClaimID.
 */
#pragma once
// The claim lists with claims made to measure: helpers that store a claim and
// its items by account, provider, batch and patient, and find rows in a list.
#include "claims/entry/frmClaim.h"
#include "core/modLogin.h"
#include "tests/claims/ClaimsFixture.h"

#include <QLocale>

class ClaimListActionsTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        m_level = gAccessLevel;
        m_login = gLoginRequired;
        gAccessLevel = 0;
        gLoginRequired = false;
    }
    void TearDown() override
    {
        // The base teardown runs first, so whatever it closes still sees the test's locale and
        // login settings.
        ClaimsTest::TearDown();
        gAccessLevel = m_level;
        gLoginRequired = m_login;
        QLocale::setDefault(m_locale);
    }

    // Made for designated initializers: {.id = 3} gives patient 103, last name "Lee3" and account
    // "00000003". A 0 or empty text in those three fields means "derive it", so it cannot itself
    // be stored.
    struct Claim {
        long id;
        QString batch = QStringLiteral("000000000000");
        QString doctor = QStringLiteral("AB");
        QString payProg = QStringLiteral("HCP - P");
        long patient = 0;  // 0: 100 + id
        QString lname = {};  // "": "Lee" + id
        QString account = {};  // "": the identifier in eight digits
    };
    static QString accountOf(long id) { return QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')); }
    static void addClaim(const Claim& c)
    {
        // The arg calls fill the lowest numbers left, so their order has to follow %1 to %7. Texts
        // go between the quotes as they are and must hold no apostrophe.
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, BatchID, PayProg, PatientID, FName, "
                            "LName, ThirdPartyID) Values (%1, '%2', '%3', '%4', '%5', %6, 'Ann', '%7', 0)")
                 .arg(c.id)
                 .arg(c.account.isEmpty() ? accountOf(c.id) : c.account, c.doctor, c.batch, c.payProg)
                 .arg(c.patient ? c.patient : 100 + c.id)
                 .arg(c.lname.isEmpty() ? QStringLiteral("Lee%1").arg(c.id) : c.lname));
    }
    struct Item {
        long claim;
        long item;
        int status = 0;
        QString code = QStringLiteral("A007A");
        QString fee = QStringLiteral("30");
        QString paid = QStringLiteral("0");
        QString errors = {};
        // The day of December 2026 on which the service took place, 1 to 31.
        int day = 1;
        int numServ = 1;
    };
    static void addItem(const Item& i)
    {
        // Fees are inserted unquoted and must be numeric literals. Empty errors are stored as
        // Null; other texts are quoted with their apostrophes doubled.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status, Errors) Values (%1, %2, '%3', '401', %4, %5, %6, #2026/12/%7#, %8, "
                            "%9)")
                 .arg(i.claim)
                 .arg(i.item)
                 .arg(i.code)
                 .arg(i.numServ)
                 .arg(i.fee, i.paid)
                 .arg(i.day)
                 .arg(i.status)
                 .arg(i.errors.isEmpty() ? QStringLiteral("Null")
                                         : QLatin1Char('\'') + QString(i.errors).replace("'", "''") + QLatin1Char('\'')));
    }
    // The search starts below after, so passing an earlier result finds the claim's next row.
    // Returns -1 when there is none.
    static int rowOfClaim(const FlexGrid& grid, long claim, int after = 0)
    {
        for (int r = after + 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, grid.Cols() - 1) == QString::number(claim))
                return r;
        return -1;
    }
    static QStringList claimIdsShown(const FlexGrid& grid)
    {
        QStringList ids;
        for (int r = 1; r < grid.Rows(); ++r)
            ids << grid.TextMatrix(r, grid.Cols() - 1);
        return ids;
    }
    // Without rowSel, or with a negative one, the selection is the single row.
    static void select(FlexGrid& grid, int row, int rowSel = -1)
    {
        grid.SetRow(row);
        grid.SetRowSel(rowSel < 0 ? row : rowSel);
    }
    // The Find box's text typed and Enter pressed.
    static void find(CoolBox& box, const QString& text)
    {
        box.SetText(text);
        // KeyPress takes its key by reference, hence a variable and not a literal.
        short enter = 13;
        Q_EMIT box.KeyPress(enter);
    }
    static void enter(CoolBox& box)
    {
        short key = 13;
        Q_EMIT box.KeyPress(key);
    }

    QLocale m_locale;
    long m_level = 0;
    bool m_login = false;
};
