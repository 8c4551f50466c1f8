#pragma once
// Checks of a printed layout on the recording device: no text runs into
// another, over a rule or off the printable area, and the texts that must
// stay whole on one line (dates, amounts) do. Used with a recorder that
// measures with the system's fonts (RecordingPrinterDC::setMeasuresWithFonts),
// so that what is checked is what the paper shows.
#include "platform/printer/PrinterBackends.h"

#include <QStringList>
#include <string>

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
