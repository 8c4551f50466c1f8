#pragma once
// Find and replace in the XML of a .docx or .odt part. Each paragraph's text
// is read across its formatting runs, so a placeholder split over several runs
// is still found; the replacement takes the formatting of the run where the
// match begins, and the rest of the match is cut from the runs that follow.
// Everything outside the changed text stays byte for byte as it was.
#include "platform/wordproc/WordProcessor.h"

#include <QString>
#include <QStringList>

enum class OfficeFormat { Docx, Odt };

// Replaces every match in every paragraph of the part; returns the number of
// replacements. A malformed part raises AppError and is left as it was.
int ReplaceInOfficeXml(QString& xml, OfficeFormat format, const WordFind& find);

// The text of each paragraph of the part, tabs as "\t" and line breaks as "\n".
QStringList OfficeXmlParagraphs(const QString& xml, OfficeFormat format);
