#pragma once
// Checks of a printed layout on the recording device: no text runs into
// another, over a rule or off the printable area, and the texts that must
// stay whole on one line (dates, amounts) do. Used with a recorder that
// measures with the system's fonts (RecordingPrinterDC::setMeasuresWithFonts),
// so that what is checked is what the paper shows.
#include "platform/printer/PrinterBackends.h"

#include <QStringList>
#include <string>

// Values as long as the fields that hold them allow (50 characters for a
// patient's names and address, 30 for a provider's names and a city), with
// blanks where a real one has them; no comma or quote, so that they can go
// into a statement's text as they are.
inline const QString kLongFirstName = QStringLiteral("Margaret-Elizabeth Alexandra Josephine-Catherine");
inline const QString kLongLastName = QStringLiteral("Richardson-Smythe Konstantinopoulos-Vanderbilten");
inline const QString kLongProviderFirst = QStringLiteral("Alexandra-Catherine Josephine");
inline const QString kLongProviderLast = QStringLiteral("Vanderhoeven-Konstantinopoulos");
inline const QString kLongAddress = QStringLiteral("Apartment 1205 1234 Longstreet Boulevard Westview");
inline const QString kLongCity = QStringLiteral("Niagara-on-the-Lake Township");
inline const QString kLongPayer = QStringLiteral("Workplace Safety and Insurance Board of Ontario");

// Pixels two texts of one line keep apart at least: 1/50 inch at 600 dpi.
constexpr int kMinTextGap = 12;

// Every place where two level texts of a page come closer than minGap side
// by side while they share a line's height, where a text lies over a rule,
// or where a text passes the printable area, one "page n: ..." line each;
// "" when there is none.
std::string CrowdedTexts(const RecordedDocument& document, const PrinterMetrics& metrics, int minGap = kMinTextGap);
// The expected texts that no page printed whole, as one text, a line each;
// "" when every one was.
std::string TextsNotWhole(const RecordedDocument& document, const QStringList& expected);

// Both checks at once, the problems of each under its own heading; "" when
// there is none. With CV_LAYOUT_PDF_DIR set, the pages are also drawn again
// through the PDF back-end into <that folder>/<name>.pdf, for a person to look
// at what was checked.
std::string LayoutProblems(const RecordedDocument& document, const PrinterMetrics& metrics,
                           const QStringList& whole = {}, const QString& name = {});
