#pragma once
// The checks a claim passes before it is stored, as functions over the typed
// values and the code tables, so that every rule can be tried without the
// window. The header check lists problems the user may override; the line
// check lists problems that block the save; the three warnings give the text
// of one Yes/No question, or nothing to ask.
//
// The functions let a database failure through; they fill the result as they
// go, so the caller can report what was found before the failure.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The header boxes of the entry page, as typed.
struct ClaimHeaderValues {
    QString patientId, payProg, healthNum, verCode, dob, sex, thirdParty, provCode;
    QString fName, lName, refDoc, facility, admit, refLab, doctor;
};

// One service line's five cells, as typed.
struct ClaimLineValues {
    QString serviceCode, diagCode, numServ, fee, serviceDate;
};

// The boxes a check may send the focus to.
enum class CheckFocus { None, PatientID, DOB, RefDoc, Facility, Admit, RefLab };

struct CheckOutcome {
    QString problems;   // each line followed by CR LF; empty when the claim passes
    CheckFocus focus = CheckFocus::None;
    long row = 0;       // the line being checked (the line check)
};

struct ProvinceRow {
    QString name;
    std::optional<long> format;   // empty Format: no length rule
};

struct ServiceCodeRow {
    bool reqDiagCode = false, reqRefDoctor = false, reqFacilityNum = false, reqAdmitDate = false;
    QString specCode, sex;
};

struct StoredItem {
    QString serviceCode, diagCode;
    std::optional<QDate> serviceDate;
};

// The table look-ups the checks need.
class ClaimLookups {
public:
    virtual ~ClaimLookups() = default;
    virtual bool thirdPartyExists(qint64 id) = 0;
    virtual std::optional<ProvinceRow> province(const QString& code) = 0;
    virtual bool doctorExists(const QString& doctorId) = 0;
    // By the code's first four characters.
    virtual std::optional<ServiceCodeRow> serviceCode(const QString& code) = 0;
    virtual bool directCodeExists(const QString& code) = 0;
    virtual bool diagCodeExists(const QString& code) = 0;
    // The items of the patient's other claims of that doctor and claim type,
    // claim by claim in item order.
    virtual std::vector<StoredItem> otherClaimItems(qint64 patientId, const QString& doctorId,
                                                    const QString& payProg, qint64 exceptClaimId) = 0;
};

// The look-ups on the main database, every value bound. lastStatement() names
// the statement run last, for the error report.
class DbClaimLookups final : public ClaimLookups {
public:
    bool thirdPartyExists(qint64 id) override;
    std::optional<ProvinceRow> province(const QString& code) override;
    bool doctorExists(const QString& doctorId) override;
    std::optional<ServiceCodeRow> serviceCode(const QString& code) override;
    bool directCodeExists(const QString& code) override;
    bool diagCodeExists(const QString& code) override;
    std::vector<StoredItem> otherClaimItems(qint64 patientId, const QString& doctorId, const QString& payProg,
                                            qint64 exceptClaimId) override;
    const QString& lastStatement() const { return m_last; }

private:
    QString m_last;
};

// Direct ("D") and Third Party ("T") claims are billed privately; every other
// first letter of the claim type is a ministry claim.
bool IsMinistryClaimType(const QString& payProg);

// The heading of both problem messages.
extern const QString kCannotSaveHeading;

// The header check. optionNoProvinceLength is Option1.
void CheckClaimValues(const ClaimHeaderValues& header, const QDate& today, bool optionNoProvinceLength,
                      ClaimLookups& lookups, CheckOutcome& out);
// The message the header problems are shown in.
QString CheckClaimMessage(const QString& problems);

// The line check: every line whose code is not blank, then what the codes
// require of the header. doctorSpecCode is the provider's specialty (0 none).
void CheckRowsValues(const ClaimHeaderValues& header, const std::vector<ClaimLineValues>& lines,
                     long doctorSpecCode, ClaimLookups& lookups, CheckOutcome& out);

// The warnings: the question to ask, or nullopt when there is nothing to ask.
std::optional<QString> ExpiredCardQuestion(const std::optional<QDate>& expiry, const QDate& today);
std::optional<QString> ServiceDatesQuestion(const QString& payProg, const std::vector<ClaimLineValues>& lines,
                                            const QDate& today);
std::optional<QString> DuplicateItemsQuestion(const std::vector<StoredItem>& stored,
                                              const std::vector<ClaimLineValues>& lines);
