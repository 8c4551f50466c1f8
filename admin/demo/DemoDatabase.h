#pragma once
// Made-up data for demonstrations, added to the open database and taken out
// again: referring doctors, patients, two billing doctors, third parties,
// pending claims and 50 days of appointments.
//
// Creation records every key it adds in the table `demodata` (made when
// missing) with the row's mark (its telephone, or a code's description,
// fees and start date), so removal deletes exactly what creations made and
// is still as made, with the claims, items, appointments and templates of
// the demonstration doctors; a real row that merely looks like demonstration data, or that took
// the key of a demonstration row gone meanwhile, stays. Each stage is one
// transaction holding the write lock; a failed stage is rolled back and the
// stages before it stay recorded, so removal still finds them.
//
// A database whose service codes hold none of the codes the claims draw
// first gets the demonstration's own codes (service and diagnostic codes it
// lacks), recorded like the rest.
#include "platform/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The patient columns a claim copies.
struct DemoPatient {
    qint64 id = 0;
    QString healthNum, versionCode, firstName, lastName, sex, province;
    QDate dob;
};

// What the stages of one creation hand on to the next.
struct DemoRun {
    qint64 refDocBase = 555000;          // this run's referring doctors are base + 1 to base + 100
    std::vector<DemoPatient> patients;   // this run's patients, in the order added
    QStringList doctors;                 // the billing doctors added, in order
    QString statement;                   // the last statement built, for a failure's details
    // Called as each stage begins, with its caption and count.
    std::function<void(const QString& caption, long count)> onStage;
};

// The service codes the claims are drawn from, present in servicecodes.
struct DemoServiceCode {
    QString code;  // four characters, without the suffix
    Currency feeGeneral;
    bool needsFacility = false, needsAdmission = false;
};
std::vector<DemoServiceCode> DemoServiceCodes();

// The stages, in order; each raises on a failure after rolling itself back.
// DemoAddCodes adds the codes only where none are drawn; true when it did.
bool DemoAddCodes(DemoRun& run);
void DemoAddReferringDoctors(DemoRun& run);
void DemoAddPatients(DemoRun& run);
void DemoAddDoctors(DemoRun& run);
void DemoAddThirdParties(DemoRun& run);
void DemoAddClaims(DemoRun& run);
void DemoAddAppointments(DemoRun& run);
// All six stages with the progress window; a failure is reported (with the
// last statement as details) and ends the run. True when all went in.
bool RunDemoStages(DemoRun& run);

QString DemoPatientNote(const QString& firstName, bool cashPatient);
QString DemoAppointmentNote();

// Hotkey actions 30 and 31; both need the Master level and ask first.
void CreateDemoDatabase();
void RemoveDemoDatabase();
