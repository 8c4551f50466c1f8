#pragma once
// The claim history windows over a fresh template: providers A, B and C, a
// Canadian English locale for the currency texts, the recording printer as
// the print setup's choice, and helpers that add claims and items.
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/reference/CodesFixture.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <vector>
#include <memory>

class HistoryTest : public CodesTest {
protected:
    void SetUp() override
    {
        CodesTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Recorder"));
        recorder = printer->recorder;
        for (const char* id : {"A", "B", "C"})
            exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('%1', 'First%1', 'Last%1')")
                     .arg(QLatin1String(id)));
    }
    void TearDown() override
    {
        CodesTest::TearDown();
        recorder.reset();
        printer.reset();
        QLocale::setDefault(m_locale);
    }

    // A claim of the provider and claim type; returns its ClaimID.
    long addClaim(const QString& doctor, const QString& payProg)
    {
        const long id = ++m_lastClaim;
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg) Values (%1, '%2', '%3', '%4')")
                 .arg(id)
                 .arg(id, 8, 10, QLatin1Char('0'))
                 .arg(doctor, payProg));
        return id;
    }
    // An item of the claim on date ("yyyy/mm/dd") with the fees as Jet literals.
    void addItem(long claim, const QString& date, const QString& submitted, const QString& paid = QStringLiteral("0"))
    {
        const long item = ++m_lastItem;
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, FeePaid) "
                            "Values (%1, %2, 'A007A', #%3#, %4, %5)")
                 .arg(claim)
                 .arg(item)
                 .arg(date, submitted, paid));
    }

    const RecordedDocument& printed() const { return recorder->lastDocument(); }
    // The texts printed on the line of the first text equal to label, left to right.
    std::vector<const RecordedItem*> itemsOnLineOf(const QString& label) const
    {
        return ItemsOnLineOf(printed(), label);
    }
    QStringList lineOf(const QString& label) const
    {
        QStringList out;
        for (const RecordedItem* t : itemsOnLineOf(label))
            out << t->text;
        return out;
    }
    // Engine units across the printable width (inside 0.7-inch margins) as device pixels.
    static int DevX(double x) { return int(PrnRound(x * 4.26 + 420)); }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;

private:
    QLocale m_locale;
    long m_lastClaim = 0;
    long m_lastItem = 0;
};
