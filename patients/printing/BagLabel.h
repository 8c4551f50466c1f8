#pragma once
// The specimen bag label: one page of four labels for the laboratory
// specimens of one patient (service lines whose code ends in "B", either
// case), printed on the bag printer of Options/BagPrinter.
//
// Four labels go on one bag: the two at the top identify the order (provider,
// placer and how many samples, patient, procedure); the bottom left one
// carries what the laboratory needs to bill (health card, address, referrer)
// beside the samples and quantities; the bottom right one is the sample list
// itself, at most 15 lines.
//
// PrintBagLabel prints one request. The patient window's PrintBag maps its
// four arguments onto a request by the record-mode flag gBagFromClaim, which
// callers printing from stored records set around the call with BagRecordMode.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// Record mode: the patient's data come from the patients row of
// gBagPatientID, the provider and the placer identifier from the caller.
extern bool gBagFromClaim;
// The record-mode patient; the patient window's PrintBag sets it from any
// patient it is given other than "-1".
extern QVariant gBagPatientID;

// Record mode for the life of the object.
class BagRecordMode {
public:
    BagRecordMode() : m_was(gBagFromClaim) { gBagFromClaim = true; }
    ~BagRecordMode() { gBagFromClaim = m_was; }
    BagRecordMode(const BagRecordMode&) = delete;
    BagRecordMode& operator=(const BagRecordMode&) = delete;

private:
    bool m_was;
};

struct BagLabelRequest {
    // Where the name, birth data, notes and referring doctor come from; the
    // card, address and phone always come from the patients row.
    enum Source { PatientWindow, PatientRow };

    QDate date;              // the last service date considered; before 1935/01/01 (or none): today
    QString patient;         // the PatientID as text
    Source source = PatientRow;
    QString doctor;          // the DoctorID of the upper labels; "" asks, "-1" the remembered bag provider
    QString placer = QStringLiteral("-1");   // the label service's placer identifier; "-1" any
};

// Prints the page; true when it printed. A cancelled provider choice and a
// record-mode patient without a row end quietly; any other failure is
// reported, the job thrown away, and false returned. The printer current
// before the call is current again afterwards.
bool PrintBagLabel(const BagLabelRequest& request);

// ---- the page's pieces, without a database or a printer ------------------------------------

// One service line of the label.
struct BagService {
    QString serviceCode;
    QDate date;
    QString dateText;        // the short date form
    QString placerId;
    QString description;     // Description2
    QString numServ;
};

bool IsSpecimen(const QString& serviceCode);
// Placer (10 + " "), description (25 + " ", or 31 blanks for a "C" code or none), date (10).
QString BagServiceCell(const BagService& service);
// " " + placer, description, quantity (5 + " ") and date.
QString BagQuantityCell(const BagService& service);
QString BagNameLine(const QString& lastName, const QString& firstName);
QString BagBirthLine(const QString& birthDate, const QString& sex);
// The non-empty parts joined by ", ".
QString BagAddressLine(const QString& address, const QString& city, const QString& province,
                       const QString& postalCode);
// " Pat ID : " + the notes' text between "[->" and "<-]" + " (" + id + ")", or
// " Pat ID : " + id without both markers, or " " without an id. Notes whose
// first "<-]" starts inside or before the first "[->" raise error 5.
QString BagIdentifierLine(const QString& notes, const QString& patientId);

// What the page shows.
struct BagLabelContent {
    QString doctorTitle;
    QString doctorAddress;
    QString nameLine;
    QString birthLine;
    QString identifierLine;
    // The patients row.
    QString healthNum, dob, sex;
    QString addressLine;
    QString phone;
    // The referring doctor; empty lines without one.
    bool hasReferrer = false;
    QString referrerLastName, referrerFirstName, referrerAddressLine, referrerPhone, referrerFax;

    std::optional<BagService> labelService;
    long specimenCount = 0;
    // Specimens only, each list from its first.
    std::vector<BagService> rightList;
    std::vector<BagService> leftList;
};

// One printed row: its font size and its TAB-separated cells.
struct BagRow {
    long size = 10;
    QString text;
    bool operator==(const BagRow&) const = default;
};
std::vector<BagRow> BagLabelRows(const BagLabelContent& content);

// The label service, the count and the two lists of a patient's specimens
// dated on or before upTo; placer restricts the label service.
struct BagSelections {
    std::optional<BagService> labelService;
    long specimenCount = 0;
    std::vector<BagService> rightList;
    std::vector<BagService> leftList;
};
BagSelections SelectBagServices(qint64 patientId, const QDate& upTo, const std::optional<QString>& placer);
// The patient's specimens dated on or before upTo (with that placer
// identifier when given), newest first.
std::vector<BagService> ReadBagSpecimens(qint64 patientId, const QDate& upTo, const std::optional<QString>& placer);
