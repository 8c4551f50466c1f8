/*
 * Carries the configured print style into the engine and prints headings and free messages with
 * it. The style is copied into shared Prn variables, which the heading then changes for its size
 * and bold lines. Message placeholders are filled from three globals that the caller sets
 * beforehand.
 */
#include "printing/PrintHelpers.h"

#include "core/Conversions.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "printing/modPrint.h"

#include <QLocale>

QString gMsgProviderName;
QString gMsgProviderTitle;
QString gMsgProviderNumber;

namespace {

constexpr double DefaultLineSpacing = 1.2;

// A line of three or more of one character, not blanks, stands for a rule.
bool IsRuleLine(const QString& line)
{
    if (line.size() < 3 || line.at(0) == u' ')
        return false;
    const QChar first = line.at(0);
    for (QChar c : line)
        if (c != first)
            return false;
    return true;
}

}  // namespace

void ApplyPrintSettings()
{
    PrnFontName = gPrintFontName;
    PrnFontSize = gPrintFontSize;
    PrnColor = gPrintColor;
    // A spacing below 0.5, such as a setting of 0, would print lines on top of one another, so the
    // default of 1.2 takes its place.
    PrnLineSpacing = gPrintLineHeight >= 0.5 ? gPrintLineHeight : DefaultLineSpacing;
    PrnTopLines = gPrintSkipHeaderLines;
}

void PrintReportHeading(const QString& title, const QString& subtitle, bool startJob)
{
    if (startJob) {
        BeginPrint(QString());
        ApplyPrintSettings();
    }
    SetPrintDocumentTitle(title);
    NewPage();

    PrnFontSize = gPrintHeaderFontSize;
    SetPrintFont();
    PrintText(title, 2);

    // Bold and the body size apply to the date and subtitle; bold is taken off again below, so
    // that the report's text starts plain.
    PrnBold = true;
    PrnFontSize = gPrintFontSize;
    SetPrintFont();
    const QDateTime now = Now();
    PrintText(QStringLiteral("Print Date: ") + FormatShortDate(now.date()) + QStringLiteral(" ") +
                  QLocale::system().toString(now.time(), QLocale::ShortFormat),
              2);
    if (!subtitle.isEmpty())
        PrintText(subtitle, 2);

    PrnBold = false;
    SetPrintFont();
    PrnY += PrnLineHeight;
}

void PrintMessageText(const QString& text)
{
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A closing CR LF leaves an empty last piece, which would print as an extra blank line: "A"
    // with CR LF splits into "A" and "".
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    for (QString line : lines) {
        line = ReplaceAll(line, QStringLiteral("@ProviderName"), gMsgProviderName);
        line = ReplaceAll(line, QStringLiteral("@ProviderTitle"), gMsgProviderTitle);
        line = ReplaceAll(line, QStringLiteral("@ProviderNumber"), gMsgProviderNumber);
        if (IsRuleLine(line))
            PrintRule(PrnRuleHeight);
        else
            PrintText(line, 0);
    }
}

QString CutToWidth(const PrinterDC& dc, const QString& text, long width)
{
    if (dc.textExtent(text).width() <= width)
        return text;
    // Widths grow with every character added: the longest start that fits.
    qsizetype fits = 0, tooWide = text.size();
    // The start of length fits is known to fit, or is empty, and that of length tooWide does not.
    // With 8 characters of which 5 fit, mid is 4, 6, then 5, and the loop stops at 5 and 6. If not
    // even one character fits, the result is empty.
    while (tooWide - fits > 1) {
        const qsizetype mid = fits + (tooWide - fits) / 2;
        if (dc.textExtent(text.left(mid)).width() <= width)
            fits = mid;
        else
            tooWide = mid;
    }
    return text.left(fits);
}
