/*
 * Builds a remittance advice for a batch as fixed-width text in memory, then puts it on a
 * removable disk after asking. CreateDemoRADisk drives the work: it examines the disk, asks,
 * builds the bytes, examines the disk again, and only then erases and writes. A refusal from the
 * builder ends the run before the disk is changed. The records depend on exact column widths, so
 * small helpers pad and cut what goes into them, and the header's total is filled in after the
 * items have been added up.
 */
#include "admin/demo/DemoRADisk.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/Clock.h"
#include "reconciliation/MinistryFile.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/DisketteDrive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kRecord = 79;
constexpr int kFeeDigits = 6;

// Pads with blanks on the right or cuts to exactly the width, so a long value cannot push the
// columns after it: at width 4, "AB" becomes "AB  " and "ABCDE" becomes "ABCD".
QString Fit(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// A stored number in the "0000" form of its width; any other text as stored.
QString Digits(const QString& text, int width)
{
    const QString t = text.trimmed();
    // "12" at width 4 becomes "0012". Empty text and text with other characters skip the zeros and
    // are filled with blanks, so a missing number does not show as zero.
    if (!t.isEmpty() && IsAllDigits(t))
        return t.rightJustified(width, QLatin1Char('0'), true).right(width);
    return Fit(t, width);
}

QString DateDigits(const QVariant& value)
{
    const std::optional<QDate> d = ToDate(value);
    return d ? d->toString(QStringLiteral("yyyyMMdd")) : QString(8, QLatin1Char(' '));
}

// Latin-1 takes one byte per character, which keeps byte positions in a record equal to column
// positions; the amount payable is later placed by such a position.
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
            // Fit has padded the line, so the blanks are taken off first to set the full stop
            // right after the last word. Even a line filled to 70 characters gives 3 + 70 + 1 =
            // 74, within the record.
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            text += QLatin1Char('.');
        }
        Add(file, QStringLiteral("HR8") + text);
    }
}

}  // namespace

// Works through the batch, its doctor, and then claim by claim with the items of each. A refusal
// leaves the bytes empty, though the file name may already be set, so a caller has to test refusal
// rather than fileName.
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
    // A twelve-character claim file name keeps all but its first letter: "HC123456.001" gives
    // "PC123456.001". Any other length gets a made-up name of the same shape, with the month as a
    // letter, A for January to L for December.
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
    // With the doctor on file, the header carries the batch's own numbers and the doctor's name.
    // Otherwise the group and specialty stay zeros and the provider number and name are made up,
    // so the columns are filled either way.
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
    // The amount payable is put in once the lines are written: the reader
    // holds it against what they pay.
    constexpr qsizetype kPayableAt = 59;
    constexpr int kPayableDigits = 9;
    qint64 payableCents = 0;
    // The parts before the zeros take 7 + 4 + 6 + 2 + 1 + 1 + 8 + 30 = 59 characters, which is
    // kPayableAt. Changing the width of one of them moves the amount, so the two must be changed
    // together.
    Add(file, QStringLiteral("HR1V030") + group + provider + specialty + Fit(mohOffice, 1) + QLatin1Char('1') +
                  today.toString(QStringLiteral("yyyyMMdd")) + Fit(payee, 30) + QString(kPayableDigits, QLatin1Char('0')) +
                  QStringLiteral(" 99999999  "));
    Add(file, QStringLiteral("HR2") + QString(30, QLatin1Char(' ')) + Fit(RandomWord(), 25));
    const QString street = RandomWord();
    Add(file, QStringLiteral("HR3") + Fit(street, 25) + Fit(RandomWord(), 25));

    const QChar letter = QChar(char16_t(RandomInt(3) + 66));
    // The leading 1 keeps the number at ten digits even when the random part begins with zeros, so
    // with the letter a claim number has eleven characters.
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
                // A reduced line pays a whole percentage of the fee: a draw of 40 on 50.00 pays
                // 20.00. Two letters then stand in the code columns that are blank on a line paid
                // in full.
                paid = FormatFeeDigits(ScaleRounded(fee, RandomInt(60), 100));
                explanation = RandomWord().left(2).toUpper();
            }
            // Checked before the record is built, since a longer amount would shift the columns
            // after it. Six digits of cents reach 9,999.99, and a single amount that does not fit
            // refuses the whole batch.
            for (const QString& amount : {submitted, paid}) {
                if (amount.size() != kFeeDigits || !IsAllDigits(amount)) {
                    ra.refusal = QStringLiteral("The fee %1 of line %2 of account %3 does not fit the six digits of "
                                                "a remittance advice.")
                                     .arg(FormatCurrency(fee), FieldText(items->Fields(0)), account.trimmed());
                    ra.bytes.clear();
                    return ra;
                }
            }
            // Summed from the very digits written, so the header's total agrees with the lines to
            // the cent.
            payableCents += paid.toLongLong();
            Add(file, QStringLiteral("HR5") + claimNumber + QLatin1Char('1') + DateDigits(items->Fields(1)) +
                          QStringLiteral("%1").arg(NullToLong(items->Fields(2)), 2, 10, QLatin1Char('0')).right(2) +
                          Fit(FieldText(items->Fields(3)), 5) + QLatin1Char(' ') + submitted + paid +
                          QLatin1Char(' ') + Fit(explanation, 2));
        }
        items->Close();
        number += RandomInt(11);
    }
    claims->Close();
    // Padded but not cut, so a total too long for the field shows in its size: 12345 cents become
    // "000012345", while 1000000000 cents keep ten digits and are refused.
    const QByteArray payable = QByteArray::number(payableCents).rightJustified(kPayableDigits, '0');
    if (payable.size() > kPayableDigits) {
        ra.refusal = QStringLiteral("The batch pays %1, more than the nine digits of a remittance advice's amount payable hold.")
                         .arg(FormatCurrency(Currency::fromCents(payableCents)));
        ra.bytes.clear();
        return ra;
    }
    file.replace(kPayableAt, kPayableDigits, payable);

    const long blocks = RandomInt(3);
    for (long b = 0; b < blocks; ++b)
        AddMessageBlock(file);
    return ra;
}

DemoDisk ExamineDemoDisk()
{
    DemoDisk disk;
    const diskette::DriveSearch drive = diskette::FindDrive();
    disk.folder = drive.folder;
    disk.looked = drive.looked;
    if (disk.folder.isEmpty())
        return disk;
    // Hidden and system entries are asked for too, as the listing would leave them out by default
    // and the disk could then pass for empty.
    const QFileInfoList entries =
        QDir(disk.folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const bool ministry = entry.isFile() && !entry.isSymLink() && IsMinistryFileName(entry.fileName());
        (ministry ? disk.files : disk.others) << entry.fileName();
    }
    return disk;
}

namespace {

const QString kBreak = QStringLiteral("\r\n");
const QString kRaDiskTitle = QStringLiteral("Create RA Disk");

QString FileCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

// True means the user has been told and the caller must stop. It is used before the question and
// again after it, so both looks at the disk apply the same test.
bool SayIfUnfit(const DemoDisk& disk)
{
    if (disk.folder.isEmpty()) {
        MsgBox(QStringLiteral("There is no diskette in drive A:.") +
                   (disk.looked.isEmpty() ? QString() : kBreak + kBreak + disk.looked),
               vbExclamation, kRaDiskTitle);
        return true;
    }
    if (!disk.others.isEmpty()) {
        MsgBox(QStringLiteral("Drive A: is ") + disk.folder + QStringLiteral(", and it holds more than the ministry's files:") +
                   kBreak + diskette::NamesForMessage(disk.others) + kBreak + kBreak +
                   QStringLiteral("Nothing was erased. The demo Remittance Advice needs a disk that is empty or holds "
                                  "only claim files and the ministry's files."),
               vbExclamation, kRaDiskTitle);
        return true;
    }
    return false;
}

}  // namespace

QString DemoDiskQuestion(const DemoDisk& disk)
{
    QString head;
    if (disk.files.isEmpty())
        head = QStringLiteral("The disk in drive A: (") + disk.folder + QStringLiteral(") is empty.") + kBreak +
               QStringLiteral("This will create a demo Remittance Advice file on it.");
    else
        head = QStringLiteral("This will erase all files from the disk in drive A: (") + disk.folder + QStringLiteral("),") +
               kBreak + FileCount(disk.files.size()) + QStringLiteral(": ") + diskette::NamesForMessage(disk.files) + QLatin1Char(',') + kBreak +
               QStringLiteral("and create a demo Remittance Advice file.");
    return head + kBreak + QStringLiteral("The disk then can be used to reconcile your claims.") + kBreak + kBreak +
           QStringLiteral("*** This is for demonstraion purposes only! ***") + kBreak + kBreak + QStringLiteral("Continue?");
}

void CreateDemoRADisk(const QString& batchID)
{
    try {
        DemoDisk asked = ExamineDemoDisk();
        if (asked.folder.isEmpty() && !asked.looked.isEmpty()) {
            if (!diskette::OfferDriveFolder(QStringLiteral("There is no diskette in drive A:.") + kBreak + kBreak + asked.looked,
                                            kRaDiskTitle))
                return;
            asked = ExamineDemoDisk();
        }
        if (SayIfUnfit(asked))
            return;
        if (MsgBox(DemoDiskQuestion(asked), vbYesNo | vbQuestion | vbDefaultButton2, kRaDiskTitle) != vbYes)
            return;
        const DemoRemittance ra = BuildDemoRemittance(batchID);
        if (!ra.refusal.isEmpty()) {
            MsgBox(ra.refusal + QStringLiteral("\r\n\r\nNothing was written and the diskette was not erased."),
                   vbExclamation, kRaDiskTitle);
            return;
        }
        // The disk may have been changed while the question was up.
        const DemoDisk now = ExamineDemoDisk();
        if (now.folder != asked.folder) {
            MsgBox(QStringLiteral("The disk in drive A: is no longer the one the question named (") + asked.folder +
                       QStringLiteral(").\r\n\r\nNothing was erased."),
                   vbExclamation, kRaDiskTitle);
            return;
        }
        if (SayIfUnfit(now))
            return;
        QDir disk(now.folder);
        for (const QString& name : now.files) {
            // Only names that were in the question and are still there are removed; a ministry
            // file that appeared since stays. The first failure stops the run, and files removed
            // before it are gone.
            if (asked.files.contains(name) && !disk.remove(name))
                RaiseError(75, QStringLiteral("Path/File access error: ") + now.folder + name);
        }
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // no half-written advice under the final name. The folder ends in a slash, so the name is
        // simply joined on.
        QSaveFile out(now.folder + ra.fileName);
        if (!ownerfiles::OpenOwnerFile(out) || out.write(ra.bytes) != ra.bytes.size() || !out.commit())
            RaiseError(75, QStringLiteral("Path/File access error: ") + out.errorString());
        MsgBox(QStringLiteral("Remittance Advice disk created successfully!"), vbInformation, QStringLiteral("Done"));
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}
