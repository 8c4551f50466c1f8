/*
 * Lays out and checks the entry dialog for one OHIP service code. The constructor builds the boxes
 * from a table of captions and positions and adds hidden ones for values that are not typed in a
 * box. The description is typed in a multi-line control, so Form_Activate copies box 1 into it and
 * Validate copies it back before the check. InputValidation then fills empty boxes with defaults
 * and gathers the problems it finds into one message. The Tab order is handled here too, because
 * the description stands outside the numbered boxes.
 */
#include "reference/frmOHIPCodes.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "reference/modCodes.h"

#include <QApplication>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kOHIPCodesWidth = 8370, kOHIPCodesHeight = 6000;
constexpr double kMaxAmount = 922337203685477.0;  // the currency columns' limit
constexpr long kMaxSmallNumber = 32767;           // units and ages are 16-bit

struct Box {
    int index;
    const char* caption;
    int left, top, width, maxLength, labelWidth;
};

// Box 1 has no entry here, so from box 2 on the entry of box i stands at position i - 1: box 10 is
// entry 9. InputValidation finds the captions for its flag messages that way, so a change to the
// table has to keep this rule.
constexpr Box kOHIPCodesBoxes[] = {
    {0, "S&ervice Code", 180, 630, 900, 4, 1200},
    {2, "&General Practice (A)", 180, 1830, 1000, 0, 1800},
    {3, "Assistant (&B)", 180, 2190, 1000, 0, 1800},
    {4, "", 3000, 2190, 500, 0, 60},
    {5, "S&pecialist (A)", 180, 2550, 1000, 0, 1800},
    {6, "A&naesthetist (C)", 180, 2910, 1000, 0, 1800},
    {7, "", 3000, 2910, 500, 0, 60},
    {8, "N&on-Anaesthetist (C)", 180, 3270, 1000, 0, 1800},
    {9, "", 3000, 3270, 500, 0, 60},
    {10, "D&iagnostic Code", 3840, 1830, 600, 0, 1500},
    {11, "&Referring Doctor", 3840, 2190, 600, 0, 1500},
    {12, "&Facility Number", 3840, 2550, 600, 0, 1500},
    {13, "&Admit Date", 3840, 2910, 600, 0, 1500},
    {14, "Manual Revie&w", 3840, 3270, 600, 0, 1500},
    {15, "Start Date", 180, 4590, 1200, 0, 1000},
    {16, "End Date", 180, 4950, 1200, 0, 1000},
    {17, "Specialit&y Code", 6120, 1830, 500, 2, 1500},
    {18, "Inter&val", 6120, 2190, 500, 5, 1500},
    {19, "&Minimum Age", 6120, 2550, 500, 2, 1500},
    {20, "Maxim&um Age", 6120, 2910, 500, 3, 1500},
    {21, "Se&x", 6120, 3270, 500, 1, 1500},
    {22, "Modifier", 6120, 3630, 600, 0, 1500},  // wide enough for "False"
};

bool IsFeeText(const QString& text)
{
    const std::optional<double> n = ParseNumber(text);
    return n && std::fabs(*n) < kMaxAmount;
}

// Digits only, and a count the 16-bit column holds.
bool IsSmallCount(const QString& text)
{
    // The length is tested before the conversion because toLong gives 0 for a number too large for
    // it, which would pass as small. So 32767 passes, 32768 fails on its value and 000001 fails on
    // its length.
    return IsAllDigits(text) && (text.size() <= 5 && text.toLong() <= kMaxSmallNumber);
}

QString Unamped(const char* caption)
{
    return QString::fromLatin1(caption).remove(u'&');
}

}  // namespace

frmOHIPCodes::frmOHIPCodes(QWidget* parent)
    : CodeEditor(QStringLiteral("frmOHIPCodes"), QStringLiteral("OHIP Service Codes"), kOHIPCodesWidth, kOHIPCodesHeight, parent)
{
    for (const Box& b : kOHIPCodesBoxes) {
        CoolBox& box = AddField(b.index, QString::fromLatin1(b.caption), b.left, b.top, b.width, b.maxLength,
                                b.labelWidth);
        if ((b.index >= 2 && b.index <= 9) || b.index == 19 || b.index == 20)
            box.SetAlignment(1);
    }
    // The description passes through box 1; the later columns through 23 to 30.
    AddField(1, QStringLiteral("&Description"), 180, 990, 10, 255).setVisible(false);
    // Box 1 is hidden, so its label's Alt key has to lead to the visible description instead.
    lblFieldNames[1].setBuddy(&txtDesc);
    MoveTwips(txtDesc, 1380, 990, 6780, 525);  // clear of the headings below
    for (int i = 23; i < kBoxCount; ++i) {
        AddField(i, QString(), 0, 0, 10, 0).setVisible(false);
        lblFieldNames[i].setVisible(false);
    }
    for (const char* heading : {"Fees, Base Units", "Requires...", "Safeguards"}) {
        auto* label = new QLabel(QString::fromLatin1(heading), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The first letter picks the column: F at 180, R at 3840, anything else at 6120.
        const int left = heading[0] == 'F' ? 180 : heading[0] == 'R' ? 3840 : 6120;
        MoveTwips(label, left, 1560, 1800, 255);
    }
    // Tab in the description moves on, as in the boxes.
    txtDesc.setTabChangesFocus(true);
    m_capitals = {0, 17, 18, 19, 20, 21, 22};
    CoolBox& sex = txtFields[21];
    sex.SetHasDropDown(true);
    sex.SetHasPullDown(true);
    sex.SetWidthDropdown(1200);
    for (const char* item : {"B - Both Sexes", "F - Female Only", "M - Male Only"})
        sex.AddItem(QString::fromLatin1(item));
}

// Box 1 is the source here. After a refused Save the same text comes back, since Validate has put
// it in box 1 before the message appeared.
void frmOHIPCodes::Form_Activate()
{
    txtDesc.setPlainText(txtFields[1].Text());
    // Opened, the dialog takes the typing in its first box; activated again
    // (after a message), it leaves the focus where the user had it.
    if (m_focusOnActivate) {
        m_focusOnActivate = false;
        txtFields[0].SetFocus();
    }
}

// Tab and Shift+Tab take the boxes in their order, the description in box
// 1's place, then Save and Cancel, passing what is hidden or disabled.
bool frmOHIPCodes::focusNextPrevChild(bool next)
{
    std::vector<QWidget*> stops = {txtFields[0].textBox(), &txtDesc};
    for (int i = 2; i <= 22; ++i)
        stops.push_back(txtFields[i].textBox());
    stops.push_back(&cmdSave);
    stops.push_back(&cmdCancel);
    const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    if (at == stops.end())
        return CodeEditor::focusNextPrevChild(next);
    const int count = int(stops.size());
    const int from = int(at - stops.begin());
    for (int step = 1; step < count; ++step) {
        // There are 25 stops, 0 to 24, and a backward step is taken as count - step forward.
        // Shift+Tab in box 0 thus gives (0 + 24) % 25 = 24, the Cancel button, and Tab from there
        // gives 25 % 25 = 0.
        QWidget* stop = stops[size_t((from + (next ? step : count - step)) % count)];
        if (stop->isVisible() && stop->isEnabled()) {
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // With no other stop able to take the focus it stays put, and true tells Qt that the key has
    // been dealt with.
    return true;
}

// A spontaneous show event comes from the window system, as when a minimised window is restored,
// and must not pull the focus back to the first box. A show from the program sets the flag that
// the next Form_Activate uses up.
void frmOHIPCodes::showEvent(QShowEvent* e)
{
    CodeEditor::showEvent(e);
    if (!e->spontaneous())
        m_focusOnActivate = true;
}

bool frmOHIPCodes::Validate()
{
    txtFields[1].SetText(txtDesc.toPlainText());
    return InputValidation();
}

bool frmOHIPCodes::InputValidation()
{
    // Defaults stay in the boxes even when the check fails. A database error is reported and
    // counts as a failed check.
    try {
        QString msg;
        const auto line = [&msg](const QString& text) { msg += text + QStringLiteral("\r\n"); };
        const auto fill = [this](int index, const QString& value) {
            if (txtFields[index].Text().isEmpty())
                txtFields[index].SetText(value);
        };
        const QString code = txtFields[0].Text();
        // The code is tested with an A appended, so a typed A007 is checked as A007A. A code that
        // fails is not looked up, which keeps it to one message.
        if (!IsValidServiceCode(code + QStringLiteral("A"))) {
            line(QStringLiteral("Invalid service code."));
        } else if (CheckDuplicates) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ServiceCode From servicecodes Where ServiceCode=?"),
                                             {code}, dao::dbOpenSnapshot);
            const bool exists = !rs->EOF_();
            rs->Close();
            if (exists)
                line(QStringLiteral("This service code already exists."));
        }
        // Filling comes before the checks, so an empty fee is tested as 0 and an empty unit count
        // as 1.
        for (int i : {2, 3, 5, 6, 8})
            fill(i, QStringLiteral("0"));
        for (int i : {4, 7, 9})
            fill(i, QStringLiteral("1"));
        for (int i = 2; i <= 9; ++i) {
            const QString text = txtFields[i].Text();
            if (i == 4 || i == 7 || i == 9) {
                if (!IsSmallCount(text))
                    line(QStringLiteral("'") + text + QStringLiteral("' is not a valid value for units."));
            } else if (!IsFeeText(text)) {
                line(QStringLiteral("'") + text + QStringLiteral("' is not a valid fee."));
            }
        }
        // The flags are Yes/No columns: a text the write cannot take is
        // refused here, where the typed row is still on the screen.
        const auto flag = [&](int index) {
            fill(index, QStringLiteral("0"));
            const QString text = txtFields[index].Text();
            if (!ParseYesNo(text))
                line(QStringLiteral("'") + text + QStringLiteral("' is not a valid value for ") +
                     Unamped(kOHIPCodesBoxes[index - 1].caption) + QStringLiteral(" (must be 0 or 1)."));
        };
        for (int i = 10; i <= 14; ++i)
            flag(i);
        // An empty date becomes 1 January 1980 in the short date form, so it goes through the same
        // IsDate test as a typed one.
        const QString noDate = FormatShortDate(QDate(1980, 1, 1));
        fill(15, noDate);
        if (!IsDate(txtFields[15].Text()))
            line(QStringLiteral("Invalid Start Date."));
        fill(16, noDate);
        if (!IsDate(txtFields[16].Text()))
            line(QStringLiteral("Invalid End Date."));
        fill(19, QStringLiteral("0"));
        if (!IsSmallCount(txtFields[19].Text()))
            line(QStringLiteral("Invalid Minimum Age."));
        fill(20, QStringLiteral("999"));
        if (!IsSmallCount(txtFields[20].Text()))
            line(QStringLiteral("Invalid Maximum Age."));
        fill(21, QStringLiteral("B"));
        const QString sex = txtFields[21].Text();
        if (sex != u"B" && sex != u"M" && sex != u"F")
            line(QStringLiteral("Invalid letter for sex safeguard (must be B,M or F)."));
        fill(22, QStringLiteral("0"));
        if (!ParseYesNo(txtFields[22].Text()))
            line(QStringLiteral("'") + txtFields[22].Text() +
                 QStringLiteral("' is not a valid value for Modifier (must be 0 or 1)."));
        return NoProblems(msg);
    } catch (const AppError& e) {
        ReportError(e);
        return false;
    }
}
