#pragma once
// A remittance advice as read from a ministry file (records HR1 to HR8): what
// the remittance advice viewer shows and the print prints, with the claim
// items in file order so that both can be built from it.
//
// ReadRemittanceAdvice reads and checks a whole file without writing;
// ReconcileRemittanceAdvice (RemittanceReconcile.h) then applies its items
// to the claims.
#include "platform/Currency.h"
#include "reconciliation/MinistryFile.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QLabel;

// One HR1: the payment to one provider.
struct RaPayment {
    QString sProviderNum;
    QString sPaymentDate;      // "yyyy/mm/dd" as converted; a bad date is kept as read
    QString sPayeeName;        // "Dr. J. A. Smith"
    Currency cAmountPayable;
    QString sCheque;           // as read, or "(Direct Bank Deposit)"
};

// One HR4: a claim header, and the sums of its items. Its fields are read
// from the record when asked; only the names are kept apart, since they may
// come from the database.
struct RaClaim {
    static constexpr int kRecordLength = 79;
    std::array<char, kRecordLength> record{};  // the record as read, Latin-1
    int iPayment = -1;         // the HR1 before it, -1 when none
    int iTransType = 1;        // 1 or 2
    QString sProviderKey;      // "123456-00"
    QString sLName;            // the record's names, or the patient's or the claim's when both are blank
    QString sFName;
    int iFirstItem = 0;
    int iSubItems = 0;
    Currency cSubBilled;
    Currency cSubPaid;

    QString ClaimNum() const { return text(3, 11); }  // the ministry's, as read
    QString ProviderNum() const { return text(15, 6).trimmed(); }
    QString SpecCode() const { return text(21, 2).trimmed(); }
    QString AcctNum() const;   // trimmed; "(none)" when blank
    QString HealthNum() const { return text(52, 12).trimmed(); }
    QString VersionCode() const { return text(64, 2).trimmed(); }
    QString PayProg() const { return text(66, 3); }  // three characters, blanks included

private:
    // From a 0-based position.
    QString text(int from, int len) const { return QString::fromLatin1(record.data() + from, len); }
};

// A short coded text of a claim item (number of services, service code,
// explanatory code), read as the QString it stands for. Such texts have few
// values, each kept once for the program's life: an item holds a pointer,
// so that making, copying and freeing a hundred thousand items counts and
// frees no text. Default: the null text.
class RaCode {
public:
    RaCode() = default;
    // The stored text of this value (made once, then found).
    static RaCode Of(const QString& text);

    operator const QString&() const { return text(); }
    const QString& text() const { return m_text ? *m_text : nullText(); }
    bool isNull() const { return text().isNull(); }
    bool isEmpty() const { return text().isEmpty(); }
    qsizetype size() const { return text().size(); }
    // Ended by a 0, as QString's; the stored text is left as it is.
    const ushort* utf16() const;

    friend bool operator==(const RaCode& a, const RaCode& b) { return a.text() == b.text(); }
    friend bool operator==(const RaCode& a, const QString& b) { return a.text() == b; }
    friend bool operator==(const RaCode& a, QLatin1StringView b) { return a.text() == b; }

private:
    explicit RaCode(const QString* stored) : m_text(stored) {}
    static const QString& nullText();
    const QString* m_text = nullptr;
};

// One HR5: a claim item with its billed and paid amounts after the adjustments.
struct RaItem {
    int iClaim = 0;            // the claim header it belongs to (same claim number)
    bool bAdjusted = false;
    QDate dServiceDate;
    RaCode sNumServ;           // one leading "0" removed
    RaCode sServiceCode;
    Currency cSubmitted;       // S, as read
    Currency cBilled;          // B
    Currency cPaid;            // P
    RaCode sExplCode;          // trimmed, "" when none

    QString ServiceDateText() const;  // "yyyy/mm/dd"
    // Paid at least what was billed (counted as paid in the statistics).
    bool Paid() const { return cBilled <= cPaid; }
    // An accepted line: paid in full, or explained by code 55 or 66.
    bool Accepted() const;
};

// Items counted per service code (rows) and provider key (columns), in the
// order they first occur.
class RaStatistics {
public:
    struct Cell {
        long paid = 0;
        long rejected = 0;
        bool counted() const { return paid + rejected > 0; }
    };
    void CountStats(const QString& serviceCode, const QString& providerKey, bool paid);
    // The same in two steps, for a reader that knows the row and the column
    // of recurring codes and keys: each index is added when first asked for.
    int Row(const QString& serviceCode);
    int Column(const QString& providerKey);
    void Count(int row, int column, bool paid)
    {
        // In line once the cell is there: a count for every claim item.
        if (size_t(row) < m_cells.size() && size_t(column) < m_cells[size_t(row)].size()) {
            Cell& cell = m_cells[size_t(row)][size_t(column)];
            ++(paid ? cell.paid : cell.rejected);
            return;
        }
        CountNew(row, column, paid);
    }
    const QStringList& ServiceCodes() const { return m_codes; }
    const QStringList& Providers() const { return m_providers; }
    // Row and column are 0-based indexes into the two lists.
    Cell CellAt(int row, int column) const;

private:
    void CountNew(int row, int column, bool paid);

    QStringList m_codes;
    QStringList m_providers;
    QHash<QString, int> m_codeIndex;
    QHash<QString, int> m_providerIndex;
    std::vector<std::vector<Cell>> m_cells;  // by row, then column
};

// What became of the database for a remittance advice.
enum class RaOutcome {
    Read,            // read; not yet applied
    Applied,         // the claims were reconciled
    NotReconciled,   // read without matching (the reconciliation was switched off)
    Stopped,         // a record check stopped the reading: no claim was changed
    AlreadyApplied,  // the same records were applied before: no claim was changed
    NothingToApply,  // no claim item in the file
};

// A claim a remittance advice paid while it waited to be sent again.
struct RaTakenOut {
    QString acctNum;
    QString batch;  // the batch it went back into; empty: none of it is recorded
};

struct RemittanceAdvice {
    // The reading.
    QString sFileName;         // upper case, without "!" marks
    QString sGroupNum;
    bool bPrintEntire = false;
    bool bPrintRejected = false;
    bool bPrintSubtotals = false;
    bool bNoReconcile = false;

    // The General tab: the boxes of the last HR1, HR2 and HR3.
    QString txtHCP;
    QString txtBillAgent;
    QString txtAddress;
    QString txtPaymentDate;
    QString txtPayeeName;
    QString txtTotalAmtPayable;
    QString txtChequeNumber;
    // Accounting transactions (HR6, HR7): type, date, amount, description.
    std::vector<QStringList> gridAT;

    std::vector<RaPayment> payments;
    std::vector<RaClaim> claims;
    std::vector<RaItem> items;
    // Indexes into items of the accepted and rejected lines, in file order.
    std::vector<int> accepted;
    std::vector<int> rejected;
    // Indexes into items that found no service item to reconcile by hand.
    std::vector<int> unknown;
    // Indexes into items that pay a service item already paid.
    std::vector<int> paidAgain;
    // The claims paid while they waited to be sent again, taken out of the pending ones.
    std::vector<RaTakenOut> takenOut;
    // Message pages (HR8), at least one.
    QStringList messagePages{QString()};
    RaStatistics stats;

    long lAcceptedCount = 0;
    Currency cAcceptedPaid;
    long lRejectedCount = 0;
    Currency cRejectedBilled;
    Currency cRejectedPaid;

    RaOutcome outcome = RaOutcome::Read;
    long lStopLine = 0;        // the line of the check that stopped the reading
    QDateTime dAppliedOn;      // AlreadyApplied: when the records were applied
    // Said with the lists when no claim was changed although it should have been.
    QString sNotice;
    // Of the records read (BLAKE2b-256), asked for when the file is applied;
    // empty when the reading stopped.
    PendingDigest digest;

    QString txtTotalAcc2() const;
    QString txtTotalRej2() const;
    const RaClaim& ClaimOf(const RaItem& item) const { return claims[size_t(item.iClaim)]; }
};

// Rows as the viewer's grids take them, cells separated by TAB.
QString ClaimsAcceptedRow(const RemittanceAdvice& ra, int item);
QString ClaimsRejectedRow(const RemittanceAdvice& ra, int item);
QString UnknownItemRow(const RemittanceAdvice& ra, int item);
// The same rows as cells.
QStringList ClaimsAcceptedCells(const RemittanceAdvice& ra, int item);
QStringList ClaimsRejectedCells(const RemittanceAdvice& ra, int item);
QStringList UnknownItemCells(const RemittanceAdvice& ra, int item);

// Reads the open file to its end, an empty line or a check that stops, into
// ra (whose sFileName, sGroupNum and print choices the caller has set). The
// record checks show their messages here. Nothing is written; the names of
// claims without names are looked up. Every 16 lines the progress is
// offered to lblCount (when given) and the window (ShowReadProgress). False when a check
// stopped the reading. Failures (an unreadable device, the database) raise.
bool ReadRemittanceAdvice(MinistryFileReader& file, RemittanceAdvice& ra, QLabel* lblCount = nullptr);
