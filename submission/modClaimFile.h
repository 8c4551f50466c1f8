#pragma once
// The claim submission file: its name, its five records (HEB batch header,
// HEH claim header, HER reciprocal-billing patient, HET item, HEE batch
// trailer) and the writer that puts them into the open file.
//
// The builders take the rows as the batch preparation reads them and give one
// record of exactly 79 characters, or refuse it and name the column that does
// not fit: the file never carries a line the ministry would misread.
//
//     ClaimRecords cr = BuildClaimRecords(ClaimRowFrom(*claimsRs), items);
//     if (!cr.ok()) ...                      // cr.refusal names the column
//     for (QByteArray& r : cr.records) WriteRecord(out, r);
//     counts.add(cr);
//
// or, as the preparation does, straight into the batch's bytes:
//
//     ClaimRecords cr = WriteClaimRecords(out, ClaimRowFrom(*claimsRs), items);
#include "platform/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QIODevice;

namespace dao {
class Recordset;
}

// Why a record or a file name was not built.
struct ClaimFileRefusal {
    QString field;     // the column, as the tables name it ("FeeSubm"); empty when built
    QString problem;   // a sentence for the user, naming the column and its value
    QVariant itemID;   // ItemID of the item refused; Null for a claim or batch column
};

template <typename T>
struct Built {
    T value;
    ClaimFileRefusal refusal;
    bool ok() const { return refusal.field.isEmpty(); }
};
// 79 characters, without the line end.
using BuiltRecord = Built<QByteArray>;

// The columns of a `claims` row that the file takes; Null stays Null.
struct ClaimRow {
    QVariant AcctNum, PayProg, HealthNum, VersionCode, DOB, FName, LName, Sex, Province;
    QVariant RefDoc, FacilityNum, AdmitDate, RefLab, ManualReview, SLI, DateCreated;
};
// The columns of an `items` row that the file takes.
struct ItemRow {
    QVariant ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate;
};
// The current row of a result set over claims or items ("Select * From ...").
ClaimRow ClaimRowFrom(const dao::Recordset& rs);
ItemRow ItemRowFrom(const dao::Recordset& rs);

// ---- The file name ------------------------------------------------------------

// "H" + month letter of the preparation date + number + "." + the last three
// digits of the file counter (already increased for this file). The number is
// the one provider number when the doctors submitted together have exactly one
// (six characters as stored), else the given doctor's group number (four).
// Only letters and digits are taken, so the name never leaves its folder.
Built<QString> ClaimFileName(const QDate& prepared, const QStringList& providerNumbers, const QVariant& groupNum,
                             long diskIDCounter);

// ---- The records --------------------------------------------------------------

// MOHOffice, GroupNum and ProviderNum as stored (1, 4 and 6 characters), the
// batch's two-character specialty, the day the preparation runs. The sequence
// is 1 but for the further batches of a doctor set too large for one batch
// (2, 3, ...), so that the ministry tells the provider's batches of the file apart.
BuiltRecord BuildHEB(const QVariant& mohOffice, const QVariant& groupNum, const QVariant& providerNum,
                     const QVariant& specCode, const QDate& prepared, long sequence = 1);
BuiltRecord BuildHEH(const ClaimRow& claim);
// Only for a claim whose PayProg is "RMB".
BuiltRecord BuildHER(const ClaimRow& claim);
// Only for an item with a service code.
BuiltRecord BuildHET(const ItemRow& item);

// What one claim gives the file.
struct ClaimRecords {
    enum Kind {
        Written,      // HEH, HER for RMB, one HET per item with a code
        NotMinistry,  // Direct or Third Party: no records
        NoItems,      // no records; the preparation notes it (LogHeaderNoItems)
    };
    Kind kind = Written;
    std::vector<QByteArray> records;
    long H = 0, R = 0, T = 0;
    Currency total;   // FeeSubm of the items written; an empty fee adds nothing
    ClaimFileRefusal refusal;   // set: no records, nothing counted
    bool ok() const { return refusal.field.isEmpty(); }
};
// Items in ascending ItemID, as the preparation reads them.
ClaimRecords BuildClaimRecords(const ClaimRow& claim, const std::vector<ItemRow>& items);

// A batch's counts for its trailer and its `batches` row.
struct BatchCounts {
    // The most the trailer's fields can count: claims and reciprocal-billing
    // records in four digits, items in five.
    static constexpr long kMostClaims = 9999, kMostItems = 99999;

    long H = 0, R = 0, T = 0;
    Currency total;
    void add(const ClaimRecords& claim);
    // Whether the batch's trailer can still count the claim's records.
    bool fits(const ClaimRecords& claim) const;
};
BuiltRecord BuildHEE(const BatchCounts& counts);

// ---- Writing ------------------------------------------------------------------

// The open claim file and the count of the current batch. The preparation
// opens and closes the file and sets lRecordCount to 0 at each batch.
struct ClaimFileOutput {
    QIODevice* iSubmitFileNum = nullptr;
    // Set in place of the device: the lines gather at its end, for the caller
    // to write out in one piece (the preparation writes a batch at a time).
    QByteArray* pending = nullptr;
    long lRecordCount = 0;
    // Shows the progress line (lblCounter): "32 Records", "64 Records", ...
    std::function<void(const QString&)> showCounter;
};

// Drops one final CR LF, pads to 79 characters, writes the line with CR LF
// (to pending when set, else to the device), counts it, and on every 32nd
// record shows the count and lets window events run; record is left empty. A
// record longer than 79 characters or holding a byte outside " " to "~", and
// a failed write, raise AppError.
void WriteRecord(ClaimFileOutput& out, QByteArray& record);

// Room at the end of a batch's bytes for its header, its trailer and the
// given number of claims of up to three items and a reciprocal-billing
// record each, so that most batches gather without their bytes moving.
void ReserveBatchBytes(QByteArray& bytes, size_t claims);

// BuildClaimRecords and WriteRecord for each record, the records built in
// place at the end of out.pending when set (no record of their own); records
// stays empty. A refused claim writes and counts nothing.
ClaimRecords WriteClaimRecords(ClaimFileOutput& out, const ClaimRow& claim, const std::vector<ItemRow>& items);

// The HER name form: each letter folded to its base letter and upper case
// ("Æ" AE, "Ø" O, "ß" SS), then letters "A" to "Z" only, run together.
QString NameLetters(const QString& text);
// text cut or filled out with blanks to exactly width.
QString PadField(const QString& text, long width);

// Appends "account     first last health     created" to "HeadersNoItems.txt"
// in the program folder, created readable by the user only (it holds names
// and health numbers). Failures are ignored: the note is lost, the build goes on.
void LogHeaderNoItems(const QString& acctNum, const QString& fName, const QString& lName, const QString& healthNum,
                      const QVariant& dateCreated);
