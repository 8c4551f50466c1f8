/*
 * Sets up four small dialogs on the shared CodeEditor base and judges what was typed in them. Each
 * constructor places its boxes and names, by index, those with special letter or yes/no handling;
 * Validate reads the boxes by the same indices and hands its message to NoProblems, an empty
 * message standing for a good record. The diagnostic and city editors write their trimmed texts
 * back on success, so the boxes then hold what was checked.
 */
#include "reference/SmallCodeEditors.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <cmath>

namespace {

// Ends a problem with a line break, so that several can be joined into one message.
QString Line(const QString& text)
{
    return text + QStringLiteral("\r\n");
}

}  // namespace

// --- direct codes ----------------------------------------------------------------

frmServiceCodesDirect::frmServiceCodesDirect(QWidget* parent)
    : CodeEditor(QStringLiteral("frmServiceCodesDirect"), QStringLiteral("Direct Codes"), 4755, 2550, parent)
{
    AddField(0, QStringLiteral("Ser&vice Code"), 180, 630, 900, 5, 1200).SetLocked(true);
    AddField(1, QStringLiteral("&Description"), 180, 990, 3200, 50, 1200);
    AddField(2, QStringLiteral("&Fee"), 180, 1350, 1200, 10, 1200).SetAlignment(1);
    m_capitalStart = {1};
    m_enterMoves = true;
}

// Box 0 is locked, so typing starts in the first box that can be changed.
void frmServiceCodesDirect::Form_Activate()
{
    if (txtFields[1].isVisible())
        txtFields[1].SetFocus();
}

bool frmServiceCodesDirect::Validate()
{
    // An empty optional must not be read, so the test below asks for a value first. Zero and
    // negative fees are refused; 922337203685476 still passes, 922337203685477 does not.
    const std::optional<double> fee = ParseNumber(txtFields[2].Text());
    // Above 0, and an amount the currency column holds.
    const bool good = fee && *fee > 0 && *fee < 922337203685477.0;
    return NoProblems(good ? QString() : QStringLiteral("Invalid Fee."));
}

// --- quick diagnostic codes ----------------------------------------------------------

frmQuickDiagCodes::frmQuickDiagCodes(QWidget* parent)
    : CodeEditor(QStringLiteral("frmQuickDiagCodes"), QStringLiteral("Diag Code"), 2895, 1905, parent)
{
    AddField(0, QStringLiteral("&Quick Code"), 180, 630, 900, 5, 1200);
    AddField(1, QStringLiteral("&Diag. Code"), 180, 990, 900, 4, 1200);
    // Both buttons have to fit this narrow window: Save ends at 1275, Cancel runs from 1395 to
    // 2490, within 2895.
    MoveTwips(cmdSave, 180, 1395, 1095, 375);
    MoveTwips(cmdCancel, 1395, 1395, 1095, 375);
    m_capitals = {0, 1};
    m_enterMoves = true;
}

// Looks at both boxes before it answers, so one message can name a problem in each. The lookup can
// fail; the error is then reported and counts as a refusal, which keeps an unchecked code from
// being accepted.
bool frmQuickDiagCodes::Validate()
{
    try {
        QString msg;
        const QString quick = txtFields[0].Text().trimmed();
        if (quick.isEmpty()) {
            msg += Line(QStringLiteral("Please enter a quick code (up to 5 characters)."));
        } else if (IsAlphaNumeric(quick)) {
            // Asks for the trimmed code, the same text that goes back into the box below. Any row
            // found is a clash, and its diagnostic code goes into the message to show where the
            // quick code is in use.
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DiagCode From quickdiagcodes Where QuickCode=?"),
                                             {quick}, dao::dbOpenSnapshot);
            if (!rs->EOF_())
                msg += Line(QStringLiteral("The quick code '") + quick +
                            QStringLiteral("' is already used for diagnostic code '") + rs->Fields(0).toString() +
                            QStringLiteral("'."));
            rs->Close();
        } else {
            msg += Line(QStringLiteral("The quick code must contain letters and/or numbers."));
        }
        const QString diag = txtFields[1].Text().trimmed();
        if (diag.isEmpty())
            msg += Line(QStringLiteral("Please enter diagnostic code."));
        else if (!IsAlphaNumeric(diag))
            msg += QStringLiteral("Invalid diagnostic code.");
        if (!NoProblems(msg))
            return false;
        // Stored as judged: blanks around a code would make it a different code.
        txtFields[0].SetText(quick);
        txtFields[1].SetText(diag);
        return true;
    } catch (const AppError& e) {
        ReportError(e);
        return false;
    }
}

// --- quick city codes --------------------------------------------------------------------

frmQuickCityCodes::frmQuickCityCodes(QWidget* parent)
    : CodeEditor(QStringLiteral("frmQuickCityCodes"), QStringLiteral("City Codes"), 3555, 2715, parent)
{
    AddField(0, QStringLiteral("Quick Code"), 180, 630, 600, 3, 1200);
    AddField(1, QStringLiteral("City Name"), 180, 990, 2000, 30, 1200);
    AddField(2, QStringLiteral("Phone Area"), 180, 1350, 600, 3, 1200);
    AddField(3, QStringLiteral("Default? (y/n)"), 180, 1710, 600, 0, 1200);
    // The header offers this button as cmdClose too, and the object name follows that.
    cmdCancel.setObjectName(QStringLiteral("cmdClose"));
    m_capitals = {0};
    m_capitalStart = {1};
    // Validate passes the same index to CompleteDefaultFlag; if the field moves, both must change.
    m_yesNo = {3};
    m_enterMoves = true;
}

bool frmQuickCityCodes::Validate()
{
    QString msg;
    const QString quick = txtFields[0].Text().trimmed();
    if (quick.isEmpty())
        msg += Line(QStringLiteral("Please enter a quick code (1-3 characters)."));
    else if (!IsAlphaNumeric(quick))
        msg += Line(QStringLiteral("The quick code must contain letters and/or numbers."));
    const QString city = txtFields[1].Text().trimmed();
    if (city.isEmpty())
        msg += Line(QStringLiteral("Please enter the city."));
    const QString area = txtFields[2].Text().trimmed();
    // The area code may stay empty; ProposeAreaCode then has nothing to put into a phone box.
    if (!area.isEmpty() && !IsAllDigits(area))
        msg += Line(QStringLiteral("The Area Code must contain only numbers."));
    if (!CompleteDefaultFlag(3))
        msg += Line(QStringLiteral("Default must be Y (yes) or N (no)."));
    if (!NoProblems(msg))
        return false;
    // Stored as judged: a code with blanks around it would never be found.
    txtFields[0].SetText(quick);
    txtFields[1].SetText(city);
    txtFields[2].SetText(area);
    return true;
}

// --- quick facility codes ------------------------------------------------------------------

frmQuickFacCodes::frmQuickFacCodes(QWidget* parent)
    : CodeEditor(QStringLiteral("frmQuickFacCodes"), QStringLiteral("Facility Codes"), 5205, 2280, parent)
{
    AddField(0, QStringLiteral("&Quick Code"), 180, 630, 600, 3, 1300);
    AddField(1, QStringLiteral("&Facility Number"), 180, 990, 600, 4, 1300);
    AddField(2, QStringLiteral("&Description"), 180, 1350, 3400, 30, 1300);
    MoveTwips(cmdSave, 2520, 1770, 1095, 375);
    MoveTwips(cmdCancel, 3735, 1770, 1095, 375);
    cmdCancel.setObjectName(QStringLiteral("cmdClose"));
    m_capitals = {0, 1};
    m_capitalStart = {2};
}

// Judges the boxes as typed: trimming serves only the test for emptiness, and nothing is written
// back.
bool frmQuickFacCodes::Validate()
{
    QString msg;
    const QString quick = txtFields[0].Text();
    if (quick.trimmed().isEmpty())
        msg += Line(QStringLiteral("Please enter a Quick Code."));
    else if (!IsAlphaNumeric(quick))
        msg += Line(QStringLiteral("The Quick Code must only contain letter and/or numbers."));
    // At most one message comes from this chain, and the length is tested last: 12A passes as
    // alphanumeric and is refused for having 3 characters.
    const QString facility = txtFields[1].Text();
    if (facility.trimmed().isEmpty())
        msg += Line(QStringLiteral("Please enter the Facility Number."));
    else if (!IsAlphaNumeric(facility))
        msg += Line(QStringLiteral("The Facility Number must only contain letter and/or numbers."));
    else if (facility.size() != 4)
        msg += Line(QStringLiteral("The Facility Number must be 4 characters long."));
    return NoProblems(msg);
}
