/*
 * Builds claims and their lines in the database under a fixed clock, then runs the past-claims
 * window on them. A test first calls claim, passes the returned ClaimID to line or lineWith, and
 * then calls search, which shows the window, fills its two dates and loads the claims. The results
 * are read back as texts with column and entries, while doubleClick calls the grid's mouse
 * handlers directly.
 */
#pragma once
// The past-claims window over a small practice: providers A, B and C, two
// third parties, today 2024/03/15, and helpers that add claims and lines,
// open the window and search.
#include "claims/history/frmPastClaims.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "tests/claims/HistoryFixture.h"

#include <QApplication>

class PastClaimsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // A fixed clock keeps anything worked out from today the same on every run.
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (5, 'Acme Insurance')");
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (1000, 'Big Payer')");
    }
    void TearDown() override
    {
        // A test may raise the access level; it is reset here so the next one does not inherit it.
        gAccessLevel = 0;
        HistoryTest::TearDown();
    }

    static void setSwitch(const char* key, bool on = true)
    {
        // Off is stored as an empty text, not as "0".
        SaveSetting(AppName(), QStringLiteral("Options"), QLatin1String(key), on ? QStringLiteral("1") : QString());
    }
    static void allSwitches()
    {
        for (const char* key : {"PatList", "EnablePCTP", "EnablePCStatus", "EnableRA", "EnablePastFac", "BatchInvoice"})
            setSwitch(key);
    }

    // A claim; returns its ClaimID, account "ACC" + the identifier.
    long claim(const QString& doctor, const QString& payProg, long patient = 1, const QString& last = "Roe",
               const QString& extraColumns = {}, const QString& extraValues = {})
    {
        const long id = ++m_claim;
        // Placeholders are filled by number, not by position, so %7 may stand in the column list
        // ahead of %1. The doctor "Null" goes in unquoted as an SQL Null, while "A" becomes 'A'.
        // Extra columns and values must each begin with a comma and match in number.
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, BatchID, "
                            "DateCreated%7) Values (%1, 'ACC%1', %2, '%3', %4, 'Jane', '%5', 'B1', #2024/03/20#%6)")
                 .arg(id)
                 .arg(doctor == "Null" ? doctor : "'" + doctor + "'", payProg)
                 .arg(patient)
                 .arg(last, extraValues, extraColumns));
        return id;
    }
    void line(long claimId, const QString& date, const QString& fee, const QString& code = "A007A",
              const QString& facility = "Null")
    {
        // The line is stored as unpaid with status 0. The facility is inserted unquoted, so pass a
        // number or leave it Null.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate, FeeSubm, FeePaid, "
                            "Status, facility) Values (%1, %2, '%3', '401', #%4#, %5, 0, 0, %6)")
                 .arg(claimId)
                 .arg(++m_item)
                 .arg(code, date, fee, facility));
    }

    // A line with its paid amount and further columns and values (", Status, Errors", ", 1, 'E1'").
    void lineWith(long claimId, const QString& date, const QString& fee, const QString& paid,
                  const QString& extraColumns = {}, const QString& extraValues = {}, const QString& code = "A007A")
    {
        // Status is not among the fixed columns here, so extraColumns can name it without listing
        // it twice.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate, FeeSubm, FeePaid"
                            "%6) Values (%1, %2, '%3', '401', #%4#, %5, %7%8)")
                 .arg(claimId)
                 .arg(++m_item)
                 .arg(code, date, fee, extraColumns, paid, extraValues));
    }
    // A patient with an address.
    static void patient(long id, const QString& first, const QString& last)
    {
        // The identifier is used twice: patient 7 lives at "7 Main St".
        exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, Address, City, Province, PostalCode) "
                            "Values (%1, '%2', '%3', '%1 Main St', 'Toronto', 'ON', 'M5V 1A1')")
                 .arg(id)
                 .arg(first, last));
    }

    frmPastClaims& window()
    {
        frmPastClaims& f = FormInstance<frmPastClaims>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    frmPastClaims& search(const QString& start, const QString& end = {})
    {
        frmPastClaims& f = window();
        // The dates are set after the window is shown, so they replace anything showing it put
        // there. Without an end date the second box is emptied.
        f.txtDate[0].SetText(start);
        f.txtDate[1].SetText(end);
        f.DisplayClaims(false);
        return f;
    }
    using HistoryTest::column;
    // Reads one column from row 1 down, leaving out the header. This overload would hide the
    // inherited ones if the using line above did not bring them back.
    static QStringList column(const FlexGrid& grid, int col)
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, col);
        return out;
    }
    static QStringList entries(const CoolBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.ListCount(); ++i)
            out << box.List(i);
        return out;
    }
    // A press and double-click on a grid's header (or a data row) at the column.
    static void doubleClick(frmPastClaims& f, FlexGrid& grid, int col, bool header = true)
    {
        // The double-click handler gets no position, so the press has to come first to supply it.
        // The point lies 30 inside the column's left edge, and either 100 down in the header or
        // 100 below it, on the first data row.
        f.Grid_MouseDown(grid, float(grid.ColPos(col) + 30), header ? 100.f : float(grid.RowHeight(0) + 100));
        f.Grid_DblClick(grid);
    }

private:
    // These counters are separate from those behind HistoryTest's addClaim and addItem. Both pairs
    // start at 1, so mixing the two sets of helpers in one test would hand out the same
    // identifiers twice.
    long m_claim = 0;
    long m_item = 0;
};
