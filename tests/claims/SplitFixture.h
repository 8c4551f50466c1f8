#pragma once
// The split over a fresh template: providers AB (the source), TEC and PRO
// (targets), lines stored with their code and placer identifier, and the
// claims and lines read back as texts.
#include "claims/history/modSplit.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "tests/claims/ClaimListActionsFixture.h"

class SplitTest : public ClaimListActionsTest {
protected:
    void SetUp() override
    {
        ClaimListActionsTest::SetUp();
        addProvider("AB", "Ann", "Lee");
        addProvider("TEC", "Tech", "Lab");
        addProvider("PRO", "Pro", "Reader");
        m_dbPath = gDbPath;
        gDbPath = home();
    }
    void TearDown() override
    {
        gDbPath = m_dbPath;
        ClaimListActionsTest::TearDown();
    }

    // A line of the claim; code "" is stored as Null. Description1 names the
    // line as it was stored ("claim.item"), so it can be followed when it moves.
    static void line(long claim, long item, const QString& code, const QString& placer = QString())
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status, PlacerID, Description1) Values (%1, %2, %3, '401', 1, 25.5, 0, "
                            "#2026/12/01#, 0, %4, '%1.%2')")
                 .arg(claim)
                 .arg(item)
                 .arg(code.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + code + QLatin1Char('\''),
                      placer.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + placer + QLatin1Char('\'')));
    }
    // The claim's lines by ItemID as "ItemID code (where it was stored)".
    static QStringList lines(qint64 claim)
    {
        QStringList texts;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ItemID, ServiceCode, Description1, FeeSubm, PlacerID "
                                                        "From items Where ClaimID = ? Order By ItemID"),
                                         QVariantList{claim}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            EXPECT_EQ(Currency::fromVariant(rs->Fields(3)).toFixed(2), "25.50") << "a move keeps the fee";
            texts << FieldText(rs->Fields(0)) + QLatin1Char(' ') + FieldText(rs->Fields(1)) + QStringLiteral(" (") +
                         FieldText(rs->Fields(2)) + QLatin1Char(')');
        }
        return texts;
    }
    // "DoctorID|BatchID|AcctNum|PatientID|LName|PayProg|SplitFlag" of the claim, "" when there is none.
    static QString claim(qint64 id)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID, BatchID, AcctNum, PatientID, LName, PayProg, "
                                                        "SplitFlag From claims Where ClaimID = ?"),
                                         QVariantList{id}, dao::dbOpenSnapshot);
        if (rs->EOF_())
            return QString();
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << FieldText(rs->Fields(c));
        cells << (rs->Fields(6).toBool() ? QStringLiteral("marked") : QStringLiteral("unmarked"));
        return cells.join(QLatin1Char('|'));
    }
    static bool marked(qint64 id) { return claim(id).endsWith(QLatin1String("|marked")); }
    static void setting(const QString& section, const QString& key, const QString& value)
    {
        SaveSetting(AppName(), section, key, value);
    }
    static void rule(int n, const QString& value) { setting("Split", QStringLiteral("Split%1").arg(n), value); }

private:
    QString m_dbPath;
};
