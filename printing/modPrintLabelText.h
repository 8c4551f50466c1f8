#pragma once
// The labels that carry a patient's identity: the chart label on the office's
// label medium, the dot-matrix name and requisition labels, the sheet of 14
// labels, the question for the number of copies and the expansion of printer
// control codes.
//
// Dot-matrix labels are plain text with CR LF line ends written to the port
// of the setting Options/PrinterPort (gPrinterPort); which device a port
// stands for is the office's setting Ports/<port name> (PrinterPortDevice).
#include <QString>

// Chart label on the medium of LabelType: 0 the label program (or the backup
// label printer), 1 and 3 dot matrix, 2 a sheet of 14 labels.
void PrintPatientLabel(const QString& patientId, const QString& healthNum, const QString& firstName,
                       const QString& lastName, const QString& dob, const QString& sex, const QString& address,
                       const QString& city, const QString& province, const QString& postalCode,
                       const QString& country, const QString& homePhone, const QString& workPhone,
                       const QString& refDoc, const QString& famDoc);
// The chart label on the dot-matrix label printer: 36 columns for LabelType
// 1, else 32. LabelCount copies.
void PrintPatientLabelDotMatrix(const QString& patientId, const QString& healthNum, const QString& firstName,
                                const QString& lastName, const QString& dob, const QString& sex,
                                const QString& address, const QString& city, const QString& province,
                                const QString& postalCode, const QString& country, const QString& homePhone,
                                const QString& workPhone, const QString& refDoc, const QString& famDoc);
// One name label in wide bold print, 36 columns whatever LabelType says.
void PrintNameLabelDotMatrix(const QString& patientId, const QString& firstName, const QString& lastName);
// One requisition label (two for three to eleven examinations). examLines
// holds the descriptions, each followed by CR LF; examCount their number.
void PrintRequisitionLabel(const QString& lastName, const QString& firstName, const QString& patientId,
                           const QString& healthNum, const QString& dob, const QString& sex,
                           const QString& doctorTitle, const QString& placer, const QString& examDate,
                           const QString& refDoc, const QString& examLines, const QString& versionCode,
                           int examCount);
// The text (lines separated by CR LF) on every label of one sheet of 14.
// The title names the job ("Chart label").
void PrintLabelSheet(const QString& text, const QString& title);
// With switch 9 ("Ask me before printing") asks for the number of copies
// until it gets 1 to 20, and sets LabelCount.
void AskLabelCount();
// The printer-code text with every "#" + decimal digits replaced by the
// character of that code; empty when a code is above 255.
QString ExpandPrinterCodes(const QString& codes);

// Writes text to the dot-matrix label printer (the port of gPrinterPort).
// Raises AppError when the port cannot be written.
void WriteToLabelPort(const QString& text);
// The device the port of gPrinterPort stands for.
QString LabelPortDevice();
