#include "admin/demo/DemoRADisk.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/DisketteDrive.h"

#include <QDir>
#include <QSaveFile>

namespace {

constexpr int kRecord = 79;
constexpr int kFeeDigits = 6;

QString Fit(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// A stored number in the "0000" form of its width; any other text as stored.
QString Digits(const QString& text, int width)
{
    const QString t = text.trimmed();
    if (!t.isEmpty() && IsAllDigits(t))
        return t.rightJustified(width, QLatin1Char('0'), true).right(width);
    return Fit(t, width);
}

QString DateDigits(const QVariant& value)
{
    const std::optional<QDate> d = ToDate(value);
    return d ? d->toString(QStringLiteral("yyyyMMdd")) : QString(8, QLatin1Char(' '));
}

void Add(QByteArray& file, const QString& record)
{
    file += Fit(record, kRecord).toLatin1() + "\r\n";
}

// One block of messages: a line of asterisks, then 7 to 16 lines of words.
void AddMessageBlock(QByteArray& file)
{
    Add(file, QStringLiteral("HR8") + QString(70, QLatin1Char('*')));
    const long lines = RandomInt(10) + 6;
    for (long i = 1; i <= lines; ++i) {
        QString text;
        if (i == 1)
            text = QString(8, QLatin1Char(' ')) + RandomWord() + QLatin1Char(' ');
        while (text.size() < 60) {
            text += RandomWord().toLower() + QLatin1Char(' ');
            switch (RandomInt(10)) {
            case 1:
                text += QStringLiteral("a ");
                break;
            case 2:
                text += QStringLiteral("is ");
                break;
            case 3:
                text += QStringLiteral("the ");
                break;
            default:
                break;
            }
        }
        text = Fit(text, 70);
        if (i == lines) {
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            text += QLatin1Char('.');
        }
        Add(file, QStringLiteral("HR8") + text);
    }
}

}  // namespace

DemoRemittance BuildDemoRemittance(const QString& batchID)
{
    DemoRemittance ra;
    auto batch = gMainDb->OpenRecordset(
        QStringLiteral("Select FileName, GroupNum, ProviderNum, SpecCode, MOHOffice From batches Where BatchID=?"),
        QVariantList{batchID}, dao::dbOpenSnapshot);
    if (batch->EOF_()) {
        ra.refusal = QStringLiteral("Batch ") + batchID.trimmed() + QStringLiteral(" was not found.");
        return ra;
    }
    const QString claimFile = FieldText(batch->Fields(0)).trimmed();
    const QString groupNum = FieldText(batch->Fields(1));
    const QString providerNum = FieldText(batch->Fields(2));
    const QString specCode = FieldText(batch->Fields(3));
    const QString mohOffice = FieldText(batch->Fields(4));
    batch->Close();

    const QDate today = Today();
    if (claimFile.size() == 12) {
        ra.fileName = QLatin1Char('P') + claimFile.mid(1);
    } else {
        const QString six = RandomDigits(6);
        ra.fileName = QLatin1Char('P') + QChar(char16_t(u'A' + today.month() - 1)) + six + QLatin1Char('.') +
                      RandomDigits(3);
    }

    QString group = QStringLiteral("0000"), provider, specialty = QStringLiteral("00"), payee;
    auto doctor = gMainDb->OpenRecordset(QStringLiteral("Select FName, LName From doctors Where ProviderNum=?"),
                                         QVariantList{providerNum}, dao::dbOpenSnapshot);
    if (!doctor->EOF_()) {
        group = Digits(groupNum, 4);
        provider = Digits(providerNum, 6);
        specialty = Digits(specCode, 2);
        payee = (FieldText(doctor->Fields(0)) + QLatin1Char(' ') + FieldText(doctor->Fields(1))).toUpper();
    } else {
        provider = RandomDigits(6);
        const QString first = RandomFirstName();
        payee = (first + QLatin1Char(' ') + RandomLastName()).toUpper();
    }
    doctor->Close();

    QByteArray& file = ra.bytes;
    Add(file, QStringLiteral("HR1V030") + group + provider + specialty + Fit(mohOffice, 1) + QLatin1Char('1') +
                  today.toString(QStringLiteral("yyyyMMdd")) + Fit(payee, 30) +
                  QStringLiteral("%1").arg(RandomInt(1000000), 9, 10, QLatin1Char('0')) +
                  QStringLiteral(" 99999999  "));
    Add(file, QStringLiteral("HR2") + QString(30, QLatin1Char(' ')) + Fit(RandomWord(), 25));
    const QString street = RandomWord();
    Add(file, QStringLiteral("HR3") + Fit(street, 25) + Fit(RandomWord(), 25));

    const QChar letter = QChar(char16_t(RandomInt(3) + 66));
    qint64 number = (QLatin1Char('1') + RandomDigits(9)).toLongLong();

    auto claims = gMainDb->OpenRecordset(
        QStringLiteral("Select ClaimID, AcctNum, Province, HealthNum, VersionCode, PayProg From claims "
                       "Where BatchID=? Order By ClaimID"),
        QVariantList{batchID}, dao::dbOpenSnapshot);
    for (; !claims->EOF_(); claims->MoveNext()) {
        const QString claimNumber = letter + QString::number(number);
        const QString account = FieldText(claims->Fields(1));
        Add(file, QStringLiteral("HR4") + claimNumber + QLatin1Char('1') + provider + specialty + Fit(account, 8) +
                      QString(19, QLatin1Char(' ')) + Fit(FieldText(claims->Fields(2)), 2) +
                      Fit(FieldText(claims->Fields(3)), 12) + Fit(FieldText(claims->Fields(4)), 2) +
                      Fit(FieldText(claims->Fields(5)), 3));
        auto items = gMainDb->OpenRecordset(
            QStringLiteral("Select ItemID, ServiceDate, NumServ, ServiceCode, FeeSubm From items Where ClaimID=? "
                           "Order By ItemID"),
            QVariantList{claims->Fields(0)}, dao::dbOpenSnapshot);
        for (; !items->EOF_(); items->MoveNext()) {
            const Currency fee = NullToCurrency(items->Fields(4));
            const QString submitted = FormatFeeDigits(fee);
            QString paid = submitted, explanation = QStringLiteral("  ");
            if (RandomInt(10) == 1) {
                paid = FormatFeeDigits(ScaleRounded(fee, RandomInt(60), 100));
                explanation = RandomWord().left(2).toUpper();
            }
            for (const QString& amount : {submitted, paid}) {
                if (amount.size() != kFeeDigits || !IsAllDigits(amount)) {
                    ra.refusal = QStringLiteral("The fee %1 of line %2 of account %3 does not fit the six digits of "
                                                "a remittance advice.")
                                     .arg(FormatCurrency(fee), FieldText(items->Fields(0)), account.trimmed());
                    ra.bytes.clear();
                    return ra;
                }
            }
            Add(file, QStringLiteral("HR5") + claimNumber + QLatin1Char('1') + DateDigits(items->Fields(1)) +
                          QStringLiteral("%1").arg(NullToLong(items->Fields(2)), 2, 10, QLatin1Char('0')).right(2) +
                          Fit(FieldText(items->Fields(3)), 5) + QLatin1Char(' ') + submitted + paid +
                          QLatin1Char(' ') + Fit(explanation, 2));
        }
        items->Close();
        number += RandomInt(11);
    }
    claims->Close();

    const long blocks = RandomInt(3);
    for (long b = 0; b < blocks; ++b)
        AddMessageBlock(file);
    return ra;
}

void CreateDemoRADisk(const QString& batchID)
{
    try {
        const DemoRemittance ra = BuildDemoRemittance(batchID);
        if (!ra.refusal.isEmpty()) {
            MsgBox(ra.refusal + QStringLiteral("\r\n\r\nNothing was written and the diskette was not erased."),
                   vbExclamation, QStringLiteral("Create RA Disk"));
            return;
        }
        const diskette::DriveSearch drive = diskette::FindDrive();
        if (drive.folder.isEmpty()) {
            MsgBox(QStringLiteral("There is no diskette in drive A:.") +
                       (drive.looked.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + drive.looked),
                   vbExclamation, QStringLiteral("Create RA Disk"));
            return;
        }
        // Ordinary files only: hidden ones and folders stay, as a listing of the drive leaves them out.
        QDir disk(drive.folder);
        for (const QString& name : disk.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
            if (!disk.remove(name))
                RaiseError(75, QStringLiteral("Path/File access error: ") + drive.folder + name);
        }
        QSaveFile out(drive.folder + ra.fileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(ra.bytes) != ra.bytes.size() || !out.commit())
            RaiseError(75, QStringLiteral("Path/File access error: ") + out.errorString());
        MsgBox(QStringLiteral("Remittance Advice disk created successfully!"), vbInformation, QStringLiteral("Done"));
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}
