#pragma once
// Addresses and appointment reminders on labels and envelopes: one address on
// the office's address medium, a referring doctor's address, sheets of 30
// mailing labels, and the appointment label on the chart-label medium.
#include <QString>

// An address is domestic when its country, in upper case, is "CANADA", or
// when the country is empty or blank.
bool IsDomesticCountry(const QString& country);

// One address on the medium of gAddressLabelType: 0 the label program
// ("ADDRESS.LB0", else the backup label printer), 1 continuous dot-matrix
// labels, 2 an envelope on the current printer.
void PrintAddressLabel(const QString& name, const QString& address1, const QString& address2,
                       const QString& cityLine, const QString& postalCode, const QString& country);
// The address of the referring doctor with that provider number.
void PrintRefDocAddressLabel(const QString& providerNum);
// One mailing label per patient of the query (rows of one patient adjacent),
// 30 to a sheet, on the current printer. Failures go to the caller.
void PrintMailingLabels(const QString& sql);
// An appointment reminder on the medium of LabelType.
void PrintAppointmentLabel(const QString& providerName, const QString& providerAddress, const QString& providerCity,
                           const QString& providerProvince, const QString& providerCountry,
                           const QString& providerPhone, const QString& providerFax, const QString& patientName,
                           const QString& extraLine, const QString& appDate, const QString& appTime,
                           const QString& appLength, const QString& notes);
