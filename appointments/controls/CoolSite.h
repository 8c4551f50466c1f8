#pragma once
// CoolSite: the day sheet of one requisition site. It shows, for one date,
// the appointments the requisition program placed at the site, whatever
// their provider, and edits, moves, resizes and deletes them like the day
// sheet does, with fewer side effects: no card marks, no requisition guard
// (every appointment here is the requisition program's, edited on purpose),
// no placer identifier, no HL7 message, no new patient from a typed name.
//
//     site.SetDoctorID(QStringLiteral("S1"));   // the site, in the provider's property
//     site.SetsDate(FormatShortDate(day));
//     site.LoadDay();
//
// A site sheet adds no appointment: a new row would carry the site as its
// provider and, with no staging row naming it, be gone at the next load. A
// drop from a sheet of another identifier is refused for the same reason.
// No window hosts it yet; a host decides who may see a site.
#include "appointments/controls/CoolSheet.h"

#include <QtGlobal>

class CoolSite : public CoolSheet {
    Q_OBJECT
public:
    explicit CoolSite(QWidget* parent = nullptr, const QString& name = QString());

    // A length drag as the day sheet's; a move within the site's own sheets only.
    void UserControl_DragDrop(QWidget* Source, float X, float Y) override;
    // A patient number that no 32-bit identifier holds is refused and the edit stays open.
    void EditingFinish() override;
    // The patients whose names begin with the typed parts: none offers the
    // typed name without a patient, one is taken, more open the chooser.
    void LookupByName() override;

Q_SIGNALS:
    // Any other key on a focused box, with its AppID and the patient's
    // 32-bit identifier (0: none); the day sheet's KeyDownApp is not raised.
    void KeyDownApp(long& AppID, qint32& PatientID, short& KeyCode, short& Shift);

protected:
    DaySelection SelectDay(const QDate& day) const override;
    bool ShowsCardStatus() const override { return false; }
    bool AddsNewBoxes() const override { return false; }
    bool GuardsRequisitions() const override { return false; }
    bool KeepsPlacer() const override { return false; }
    bool WritesHL7() const override { return false; }
    void RaiseKeyDownApp(const AppItem& app, short& KeyCode, short& Shift) override;
};

// The 32-bit patient identifier a site sheet holds for a day sheet's value:
// 0 for none and for anything no 32-bit identifier holds.
qint32 SitePatientID(double patientID);
