/*
 * Puts a form on screen over a small seeded database, so that a test can look at it without a user
 * at hand. SetUp lets the claims fixture prepare itself, fixes the clock, replaces whatever would
 * wait for an answer, and then seeds the rows through SQL. The order of seeding matters, because
 * claims and appointments copy names and numbers from patients already stored. A test then calls
 * shown, which works on the instance FormInstance hands out, so a form may be filled through
 * FormInstance first and shown afterwards.
 */
#pragma once
// A small practice for looking at windows: two providers, a few patients with
// claims, reference rows and appointments on the clock's day, the master
// level, every modal window answered by hiding it, every message box by OK.
#include "core/controls/Form.h"
#include "core/modSettings.h"
#include "tests/claims/ClaimsFixture.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QEvent>

class LayoutTest : public ClaimsTest {
protected:
    // The seeded appointments carry this same date as an SQL literal, #2026/12/15#, and the claims
    // fall on the first of that month. Move them together with it.
    static inline const QDate kDay{2026, 12, 15};

    void SetUp() override
    {
        // The base runs first, since the lines below use what it sets up, such as dialogs.
        ClaimsTest::SetUp();
        clock().setNow(QDateTime(kDay, QTime(9, 5)));
        dialogs->autoAcknowledge(true);
        // Hiding the window stands in for the user closing it, so code that opens a window modally
        // is not left waiting.
        SetModalFormRunner([](Form& window) { window.Hide(); });
        seedPractice();
    }

    static void seedPractice()
    {
        // The statements run one by one in list order. The codes fit together: quick service code
        // 1 names A007A and 250, and both A007 and diagnosis 250 have rows here.
        for (const char* sql : {
                 "Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName, City, Province) "
                 "Values ('AB', '0000', '123456', '00', 'Ann', 'Bellweather', 'Kingston', 'ON')",
                 "Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName, City, Province) "
                 "Values ('CD', '0000', '234567', '00', 'Carl', 'Dunmore', 'Kingston', 'ON')",
                 "Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address, City, Province) "
                 "Values ('555031', 'Dr.', 'John', 'Janoda', '12 King St.', 'Kingston', 'ON')",
                 "Insert Into thirdparty (ThirdPartyID, Name, Contact, City) "
                 "Values (1, 'Workplace Insurance Board', 'Claims Office', 'Toronto')",
                 "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
                 "FeeSpecialist, FeeAna, UnitsAna, FeeNonAna, UnitsNonAna) "
                 "Values ('A007', 'Intermediate assessment', 37.95, 0, 0, 37.95, 0, 0, 0, 0)",
                 "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
                 "FeeSpecialist, FeeAna, UnitsAna, FeeNonAna, UnitsNonAna) "
                 "Values ('R441', 'Repair of hernia', 286.10, 96.30, 6, 286.10, 160.50, 10, 12.25, 1)",
                 "Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', 'Sick note', 20)",
                 "Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes mellitus')",
                 "Insert Into quickservcodes (QuickCode, Code, DiagCode, FeePercent, IsDefault, Description, "
                 "NumServ, length) Values ('1', 'A007A', '250', 100, 'Y', 'Office visit', 1, 15)",
                 "Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D', '250')",
                 "Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('K', '3275', 'KGH')",
                 "Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('K', 'Kingston', '613', 'Y')",
             })
            exec(QString::fromLatin1(sql));
        // Patient 1 has the fullest record, and its RefDoc 555031 is the ProviderNum of the
        // doctorsother row above.
        addPatient(1, QStringLiteral("Tania"), QStringLiteral("Umawush"),
                   QStringLiteral("HealthNum='2366259474';VersionCode='AB';DOB=#1950/04/09#;Sex='F';"
                                  "Address='341 Universal Ave';City='Kingston';Province='ON';"
                                  "PostalCode='K7L 0A1';HPhone='(613) 555-5552';RefDoc='555031'"));
        addPatient(2, QStringLiteral("Robert"), QStringLiteral("Abernathy-Oduya"),
                   QStringLiteral("HealthNum='1234567890';DOB=#1984/11/02#;Sex='M';City='Kingston';Province='ON'"));
        addPatient(3, QStringLiteral("Li"), QStringLiteral("Chen"),
                   QStringLiteral("HealthNum='9876543217';DOB=#2025/06/30#;Sex='F';Province='ON'"));
        // Claim c takes entry c - 1, so claims 2 and 3 share a batch and claim 1 has another.
        const char* batches[] = {"000000000000", "202611150001", "202611150001"};
        for (int c = 1; c <= 3; ++c) {
            // The Select copies the patient's details into the claim, and would insert nothing if
            // the patient were missing. The first arg fills %1, the second fills %2 to %4 in one
            // pass, the last fills %5. The account number is c padded to eight digits: claim 2
            // gets 00000002.
            exec(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, PatientID, "
                                "HealthNum, FName, LName, DOB, Sex, Province, DateCreated) "
                                "Select %1, '%2', '%3', 'AB', '%4', PatientID, HealthNum, FName, LName, DOB, Sex, "
                                "Province, #2026/12/01# From patients Where PatientID = %5")
                     .arg(c)
                     .arg(QLatin1String(batches[c - 1]), QStringLiteral("%1").arg(c, 8, 10, QLatin1Char('0')),
                          c == 2 ? QStringLiteral("RMB") : QStringLiteral("HCP - P"))
                     .arg(c));
            exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, "
                                "ServiceDate, FeePaid, Status, Errors) "
                                "Values (%1, 1, 'A007A', '250', 1, 37.95, #2026/12/01#, 0, 0, '')")
                     .arg(c));
        }
        // Appointment a belongs to patient a, and one arg(a) fills both places of %1. The times
        // come out as 555, 570 and 810.
        for (int a = 1; a <= 3; ++a)
            exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, PatientPhone, "
                                "AppDate, AppTime, AppLength, SlotType, Notes, Status, ServiceCode, DiagCode) "
                                "Select %1, 'AB', PatientID, FName & ' ' & LName, HPhone, #2026/12/15#, %2, 15, 1, "
                                "'Follow-up', 1, 'A007', '250' From patients Where PatientID = %1")
                     .arg(a)
                     .arg(a < 3 ? 540 + 15 * a : 810));
    }

public:
    // The window loaded, shown and activated once, as opening it does.
    template <class F>
    static F& shown()
    {
        F& f = FormInstance<F>();
        f.Show();
        // Sent straight to the form, so its activation handler runs here even if the platform
        // never gives the window the focus. The events still queued are then worked off before the
        // caller looks.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
        QCoreApplication::processEvents();
        return f;
    }
};
