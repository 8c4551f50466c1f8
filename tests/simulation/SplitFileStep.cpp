// A doctor with more pending claims than one batch holds: the claim file
// splits into batches of 9,999 claims. The claims come in as a hospital's
// billing export through the import window, the one road by which an office
// gets thousands of claims in a day; each becomes a pending claim as a claim
// typed and saved does, so the preparation meets them as it meets the
// window's (typing ten thousand claims would take the simulation minutes).
#include "core/Conversions.h"
#include "core/RandomData.h"
#include "core/controls/Form.h"
#include "exchange/imports/frmUpdate.h"
#include "shell/MenuActions.h"
#include "submission/modBatch.h"
#include "submission/modClaimFile.h"
#include "tests/simulation/Office.h"

void Office::prepareSplitFile()
{
    m_splitPrepared = true;
    const QString doctor = any(m_doctors);
    const long pending = CountOf(QStringLiteral("Select Count(*) From claims Where BatchID=? And DoctorID=?"),
                                 {kPendingBatchID, doctor});
    const long lines = std::max(0L, BatchCounts::kMostClaims + 1 - pending) + 1 + pick(400);
    // Four services of each new patient, each line a claim of its own (its own billing code).
    QByteArray csv = "First,Last,HN,VC,Num,Date,Code,Diag,DOB,Ref,Admit,x,Sex,x,Prov,Fac,Doc,Bill,SLI\r\n";
    QStringList patient;
    const char* codes[] = {"A007A", "A001A", "G538A", "G590A"};
    for (long n = 0; n < lines; ++n) {
        if (n % 4 == 0) {
            const bool male = chance(0.5);
            patient = {male ? RandomMaleName() : RandomFemaleName(), RandomLastName(), RandomHealthNumber(),
                       QStringLiteral("A") + QChar(QLatin1Char(char('A' + pick(26)))),
                       FormatShortDate(Today().addYears(-(1 + pick(89))).addDays(-pick(360))), male ? "M" : "F"};
        }
        const QStringList fields = {patient[0], patient[1], patient[2], patient[3], QStringLiteral("1"),
                                    FormatShortDate(Today().addDays(-int(n % 4) - pick(10))),
                                    QString::fromLatin1(codes[n % 4]), any(m_diags), patient[4], QString(), QString(),
                                    QString(), patient[5], QString(), QStringLiteral("ON"), QStringLiteral("0000"), doctor,
                                    QStringLiteral("S%1-%2").arg(m_step).arg(n), QString()};
        csv += fields.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    const QString file = writeFile(QStringLiteral("import/billing-%1.csv").arg(m_step), csv);
    note(QStringLiteral("%1 pending for %2, %3 lines imported").arg(pending).arg(doctor).arg(lines));
    onModal[QStringLiteral("frmUpdate")] = [this, file](Form& window) {
        auto& import = dynamic_cast<frmUpdate&>(window);
        dialogs->answerText(file);
        import.cmdBrowse[12].click();
        import.cmdClose_Click();
    };
    RunMenuAction(33, 0);
    onModal.erase(QStringLiteral("frmUpdate"));
    prepareFor(doctor);
    if (!m_preparedNow.empty())
        note(QStringLiteral("%1 batches").arg(ledger.files[m_preparedNow.back()].batches.size()));
}
