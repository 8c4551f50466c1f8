#pragma once
// The ministry's enrolment reports: a ZIP archive holding one XML file, the
// enrolment summary ("ES") or the outside-use report ("OU"), laid out as
// fixed-pitch text.
#include <QString>

// The text shown when an archive cannot be extracted or is refused.
extern const QString kUnzipErrorText;
// The largest report file an archive may hold.
constexpr qint64 kMaxReportBytes = 50LL * 1024 * 1024;

// The name of the report inside an archive: every "!" removed, in capitals,
// every ".ZIP" removed.
QString ReportNameOf(const QString& archiveName);

struct UnzipResult {
    bool ok = false;
    QString text;   // kUnzipErrorText when not ok
};

// Extracts the archive with the system's 7-Zip ("7zz") into a private
// folder and moves its report into folder (ending in "/") as reportName.
// The archive must hold exactly one regular file named reportName (any
// case), with no folder part, at most kMaxReportBytes long, and 7-Zip must
// end with exit code 0; otherwise nothing is written and the result is the
// error text. The archive is never changed.
UnzipResult UnzipReport(const QString& archivePath, const QString& folder, const QString& reportName);

// The report texts, each line ended by CR LF. A file that is missing or does
// not parse, a summary without one of the elements it reads by name, raise
// AppError (the parser's message and line in the description).
QString RenderEnrolmentSummary(const QString& xmlPath);
QString RenderOutsideUse(const QString& xmlPath);

// Error numbers raised by the renderers.
constexpr long kErrFileNotFound = 53;
constexpr long kErrXmlParse = -1072896682;  // 0xC00CE556, the XML reader's "invalid document"
constexpr long kErrMissingElement = 91;
