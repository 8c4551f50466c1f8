// The service-code cell of a line: typed keys, completing and expanding a
// code, new direct codes, and the line's fee.
#include "claims/entry/FeeCalc.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "core/controls/KeyMapping.h"
#include "platform/db/Dao.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmOHIPCodes.h"
#include "reference/modCodes.h"

#include <QScopeGuard>

// One quickservcodes row as the expansion reads it.
struct ClaimQuickCode {
    // The codes and the service numbers are comma lists read in step: the first number belongs to
    // the first code, and so on. The one diagnostic code goes to every line filled from an
    // ordinary entry.
    QString codes, diagCode, numServ;
    long percent = 100;
};

namespace {

QString OptionText(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key));
}

// The test is case-sensitive and looks at the first letter only. On such claims the service codes
// are plain digits and the diagnostic cell is kept empty.
bool IsDirectCodeClaim(const QString& payProg)
{
    return payProg.startsWith(QLatin1Char('D')) || payProg.startsWith(QLatin1Char('T'));
}

// Only the plain Latin letters count. QChar::isLetter would also let accented letters and other
// scripts through.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The fee of the first direct code, in code order, that begins with the typed digits.
std::optional<Currency> DirectCodeFee(const QString& digits)
{
    // The star is the DAO wildcard, so "12" finds the lowest code starting with 12, while a full
    // five digits finds just that code. Without a match the result stays empty, which the caller
    // tells apart from a fee of zero.
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Fee From servicecodesdirect Where ServiceCode Like ? Order By ServiceCode"),
        QVariantList{digits + QLatin1Char('*')}, dao::dbOpenForwardOnly);
    std::optional<Currency> fee;
    if (!rs->EOF_())
        fee = NullToCurrency(rs->Fields(0));
    rs->Close();
    return fee;
}

// A letter and digits: the letter, the digits filled to three, the default suffix, upper case.
QString CompletedCode(const QString& text)
{
    if (text.isEmpty() || !IsAsciiLetter(text.at(0)))
        return text;
    // Up to three characters after the letter must be digits. Anything else, such as a word typed
    // for a search, comes back untouched.
    const QString digits = text.mid(1, 3);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit))
        return text;
    QString code = text;
    // "a7" becomes "a007" here, then gets its suffix, and ends as "A007A" when the default suffix
    // is A. A text of five characters keeps its own last letter and is only put in upper case.
    if (code.size() < 4)
        code = code.left(1) + QStringLiteral("%1").arg(digits.toInt(), 3, 10, QLatin1Char('0'));
    if (code.size() == 4) {
        const QString suffix = OptionText("DefaultClaimSuffix");
        const bool known = suffix == u"A" || suffix == u"B" || suffix == u"C";
        code += known ? suffix : QStringLiteral("A");
    }
    return code.toUpper();
}

std::optional<ClaimQuickCode> QuickCodeOf(const QString& entry)
{
    // A longer entry is answered without a query. An empty result also covers a short entry that
    // is not in the table.
    if (entry.size() > 5)
        return std::nullopt;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Code, DiagCode, FeePercent, NumServString From quickservcodes Where QuickCode=?"),
        QVariantList{entry}, dao::dbOpenForwardOnly);
    std::optional<ClaimQuickCode> quick;
    if (!rs->EOF_()) {
        ClaimQuickCode q;
        q.codes = rs->Fields(0).toString();
        q.diagCode = rs->Fields(1).toString();
        // Empty, 0 and 100 all stand for the full fee of the code table.
        const long percent = NullToLong(rs->Fields(2));
        q.percent = percent == 0 ? 100 : percent;
        q.numServ = rs->Fields(3).toString();
        quick = q;
    }
    rs->Close();
    return quick;
}

}  // namespace

// Leaving the cell is wired to txtServiceCode_CellLeft, not to txtServiceCode_LostFocus. The
// latter is called from code after a pick or a new direct code, and always prices again.
void frmClaim::ConnectServiceCodeCells()
{
    txtServiceCode.Connect(&CoolBox::Change, this, &frmClaim::txtServiceCode_Change);
    txtServiceCode.Connect(&CoolBox::KeyDown, this, &frmClaim::txtServiceCode_KeyDown);
    txtServiceCode.Connect(&CoolBox::KeyPress, this, &frmClaim::txtServiceCode_KeyPress);
    txtServiceCode.Connect(&CoolBox::LostFocus, this, &frmClaim::txtServiceCode_CellLeft);
}

// Tells Enter whether the text can stand as a code or needs a search. A quick code passes whatever
// its form; otherwise a letter and a digit at the start are enough, so "A0" passes before it is
// completed.
bool frmClaim::ValidServCode(const QString& code) const
{
    if (QuickCodeOf(code))
        return true;
    if (code.size() < 2)
        return false;
    const QChar first = code.at(0).toUpper();
    return first >= u'A' && first <= u'Z' && IsAsciiDigit(code.at(1));
}

void frmClaim::txtServiceCode_Change(int Index)
{
    // The tag holds the unit fee. Emptying it marks the line as not priced, so that leaving the
    // cell looks the fee up again.
    txtFee[Index].SetTag(QString());
}

void frmClaim::txtServiceCode_GotFocus(int Index)
{
    // With the quick list open, the next leaving of this cell is part of picking from the list and
    // must not complete the code. TakeServiceCode uses the flag up once.
    if (lstQuickCodes->isVisible())
        bSkipCodeLostFocus = true;
    LineCell_GotFocus(Index);
}

void frmClaim::txtServiceCode_KeyDown(int Index, short& KeyCode, short& Shift)
{
    if (KeyCode == vbKeyReturn && (Shift & vbCtrlMask)) {
        EditServiceCodeOf(Index);
        return;
    }
    try {
        if (KeyCode == vbKeyUp && Shift == 0) {
            // Up from the first line leaves the grid for the facility box, as there is no cell
            // above it.
            if (Index == 0)
                txtFacility->SetFocus();
            else if (txtServiceCode[Index - 1].isVisible() && txtServiceCode[Index - 1].isEnabled())
                txtServiceCode[Index - 1].SetFocus();
        } else if (KeyCode == vbKeyDown && Shift == 0) {
            // The range test comes first, because the cell below is only looked at when that line
            // is in use.
            if (Index + 1 < iLineCount && txtServiceCode[Index + 1].isVisible() && txtServiceCode[Index + 1].isEnabled())
                txtServiceCode[Index + 1].SetFocus();
        } else if (KeyCode == vbKeyInsert && Shift == 0) {
            InsertLine();
        } else if (KeyCode == vbKeyDelete && Shift == vbShiftMask) {
            // Shift+Delete is also the customary key for Cut, so the key is cleared here to keep
            // the text box from acting on it as well.
            KeyCode = 0;
            DeleteLine();
        }
    } catch (const std::exception&) {
    }
}

void frmClaim::EditServiceCodeOf(int line)
{
    try {
        const QString code = txtServiceCode[line].Text();
        if (!IsValidServiceCode(code))
            return;
        // The table is keyed by the first four characters; the suffix is not part of the key. The
        // row stays open while the dialog is shown, and the edit is written through the same
        // recordset.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From servicecodes Where ServiceCode=?"),
                                         QVariantList{code.left(4)}, dao::dbOpenDynaset);
        if (rs->EOF_()) {
            rs->Close();
            return;
        }
        frmOHIPCodes& editor = FormInstance<frmOHIPCodes>();
        // Column i of the table goes into box i of the editor, so the order of the editor's boxes
        // must match the column order of servicecodes.
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Fields(i);
            editor.txtFields[i].SetText(v.isNull() ? QString() : v.toString());
        }
        editor.txtDesc.setPlainText(editor.txtFields[1].Text());
        editor.Show(vbModal);
        if (editor.Tag == u"1") {
            rs->Edit();
            // Starts at 1 to leave column 0, the code itself, as it is: an edit changes the row
            // but never renames it.
            for (int i = 1; i < rs->FieldCount(); ++i)
                rs->SetField(i, CodeFieldValue(editor.txtFields[i].Text(), rs->FieldInfo(i)));
            rs->Update();
        }
        rs->Close();
        UnloadForm<frmOHIPCodes>();
    } catch (const std::exception& e) {
        // The editor is one shared instance, so it is unloaded after a failure too and the next
        // call starts with a fresh form.
        UnloadForm<frmOHIPCodes>();
        ReportError(e, QStringLiteral("Service code editor"));
    }
}

void frmClaim::txtServiceCode_KeyPress(int Index, short& KeyAscii)
{
    CoolBox& cell = txtServiceCode[Index];
    if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        const QString text = cell.Text();
        const int caret = cell.SelStart();
        // A small letter is raised at the start of the cell or right after a digit, so typing
        // "a007a" gives "A007A". After another letter it stays small, which leaves typed words as
        // they are.
        if (text.isEmpty() || caret == 0 || (caret <= text.size() && IsAsciiDigit(text.at(caret - 1))))
            KeyAscii = short(KeyAscii - 'a' + 'A');
        return;
    }
    // Square brackets have a meaning of their own in the patterns of the Like operator, so they
    // cannot be typed here. Pasted ones still get in, and FillSearchList reports a pattern the
    // engine refuses.
    if (KeyAscii == '[' || KeyAscii == ']') {
        KeyAscii = 0;
        return;
    }
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    const bool direct = IsDirectCodeClaim(txtPayProg->Text());
    // Enter in an empty first line of a direct claim makes a new code. In any other empty line it
    // means the claim is finished and starts the save.
    if (cell.Text().isEmpty() && direct && Index == 0) {
        CreateDirectCode(Index);
        return;
    }
    const QString text = cell.Text().trimmed();
    if (text.isEmpty()) {
        // The cell gives up the focus first, so that what leaving it sets off is not left until
        // the save is under way.
        cell.LoseFocus();
        cmdSave_Click();
        return;
    }
    try {
        // The diagnostic cell is passed over here because TakeServiceCode empties it on direct
        // claims.
        if (direct) {
            txtNumServ[Index].SetFocus();
        } else if (!ValidServCode(text)) {
            // The search list takes the focus; leaving the cell completes the typed text.
            SearchServiceCodes(text);
        } else if (text.endsWith(QLatin1Char('B'), Qt::CaseInsensitive) ||
                   text.endsWith(QLatin1Char('C'), Qt::CaseInsensitive)) {
            txtNumServ[Index].SetFocus();
        } else {
            txtDiagCode[Index].SetFocus();
        }
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// Opens the list on the current line, or closes it when it is already showing. The cell's index is
// not used; iCurrentLine names the line.
void frmClaim::txtServiceCode_PullDown(int)
{
    try {
        const bool direct = IsDirectCodeClaim(txtPayProg->Text());
        QListWidget* list = direct ? lstServiceCodeDirect : lstQuickCodes;
        CoolBox& cell = txtServiceCode[iCurrentLine];
        if (list->isVisible()) {
            list->hide();
            cell.SetFocus();
            return;
        }
        // The list is filled at the first opening and kept. CreateDirectCode loads the direct
        // codes again after adding one.
        if (list->count() == 0)
            direct ? LoadServiceCodesDirect() : LoadQuickCodes();
        PlacePickList(*list, cell);
        list->show();
        list->raise();
        const QString text = cell.Text().trimmed();
        if (!direct && text.isEmpty())
            return;
        // The focus leaving for the lists must not complete the code.
        bSkipCodeLostFocus = true;
        // The skipped leaving prices nothing, so the line is marked as not priced and is looked up
        // the next time the cell is left.
        txtFee[iCurrentLine].SetTag(QString());
        if (!direct) {
            // A full code of five characters is searched without its suffix, so "A007B" looks for
            // "A007".
            SearchServiceCodes(text.size() == 5 ? text.left(4) : text);
            fraServCode->show();
            fraServCode->raise();
            return;
        }
        list->setFocus();
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

void frmClaim::CreateDirectCode(int line)
{
    QString sql;
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Max(ServiceCode) From servicecodesdirect"),
                                         dao::dbOpenForwardOnly);
        const QVariant highest = rs->Fields(0);
        rs->Close();
        // The next number follows the highest one: "00041" gives "00042", and an empty table gives
        // "00001". Filling to five digits keeps the order of the texts the same as the order of
        // the numbers, which Max needs if the column holds text.
        const long next = (highest.isNull() ? 0 : highest.toString().toLong()) + 1;
        const QString code = QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
        frmServiceCodesDirect& dialog = FormInstance<frmServiceCodesDirect>();
        dialog.txtFields[0].SetText(code);
        // The number is already settled, so the user can enter only the description and the fee.
        dialog.txtFields[0].SetLocked(true);
        dialog.txtFields[1].SetText(QString());
        dialog.txtFields[2].SetText(QString());
        dialog.Show(vbModal);
        if (dialog.Tag == u"1") {
            // The fee is bound as money: a decimal comma in the user's format cannot reach the statement.
            sql = QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values (?, ?, ?)");
            const Currency fee = ParseLineFee(dialog.txtFields[2].Text());
            gMainDb->Execute(sql, QVariantList{code, dialog.txtFields[1].Text(), fee.toVariant()}, dao::dbFailOnError);
            UnloadForm<frmServiceCodesDirect>();
            txtServiceCode[line].SetText(code);
            LoadServiceCodesDirect();
            // The row has to be in the table by now: this call prices the line, and the fee is
            // read back from servicecodesdirect. The call may move its argument, hence the copy.
            short index = short(line);
            txtServiceCode_LostFocus(index);
            return;
        }
        UnloadForm<frmServiceCodesDirect>();
    } catch (const std::exception& e) {
        UnloadForm<frmServiceCodesDirect>();
        ReportError(e, sql);
    }
}

void frmClaim::txtServiceCode_CellLeft(int Index)
{
    short index = short(Index);
    // The focus passing through the cell takes only a changed code: a fee typed over the code's fee stays.
    TakeServiceCode(index, true);
}

// Takes the code unconditionally, even when the line already has a unit fee. Index comes back as
// the last line reached if a quick code spread over several.
void frmClaim::txtServiceCode_LostFocus(short& Index)
{
    TakeServiceCode(Index, false);
}

bool frmClaim::IsLinePriced(int line) const
{
    // Every change of the code's text empties the unit fee and every pricing writes it, so a
    // known unit fee means the line was priced for the code it shows (or loaded with its fee).
    return !txtFee[line].Tag().isEmpty();
}

// Turns the cell's text into priced lines. Each quick code in a comma list is expanded where it
// stands and the remaining text moves on to the next line, with Index following. The last line
// reached is then completed and priced, and the premiums below are brought up to date.
void frmClaim::TakeServiceCode(short& Index, bool onlyChanged)
{
    // The flag covers one leaving only. Clearing it here lets the next one complete the code as
    // usual.
    if (bSkipCodeLostFocus) {
        bSkipCodeLostFocus = false;
        return;
    }
    try {
        // Index moves during the expansion, so the starting line is kept as the upper end of the
        // range handed to RepricePremiumsBelow.
        const short first = Index;
        long percent = 100;
        const QString payProg = txtPayProg->Text();
        if (IsDirectCodeClaim(payProg)) {
            const QString text = txtServiceCode[Index].Text();
            // On a direct claim "42" becomes "00042", the form in which CreateDirectCode stores
            // the codes.
            if (IsAllDigits(text) && !text.isEmpty() && text.size() < 5)
                txtServiceCode[Index].SetText(QStringLiteral("%1").arg(text.toLong(), 5, 10, QLatin1Char('0')));
            txtDiagCode[Index].SetText(QString());
        }
        QString rest = txtServiceCode[Index].Text();
        while (!rest.isEmpty()) {
            const int comma = rest.indexOf(QLatin1Char(','));
            const QString entry = comma < 0 ? rest : rest.left(comma);
            if (const std::optional<ClaimQuickCode> quick = QuickCodeOf(entry))
                ExpandQuickCode(Index, *quick, percent);
            if (comma < 0)
                break;
            NextCodeLine(Index);
            rest = rest.mid(comma + 1);
            txtServiceCode[Index].SetText(rest);
        }
        // A line filled by a quick code passes here once more, but only the last one. The codes of
        // the lines above it were written and priced by ExpandQuickCode.
        const QString code = CompletedCode(txtServiceCode[Index].Text());
        txtServiceCode[Index].SetText(code);
        // An emptied code clears its whole line, so no fee or date stays behind without a code.
        if (code.isEmpty())
            ClearLine(Index);
        else if (!onlyChanged || !IsLinePriced(Index))
            LookupLineFees(Index, percent);
        // Even a fee that came out the same: the code decides whether and how a premium counts the line.
        RepricePremiumsBelow(first, Index);
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

void frmClaim::NextCodeLine(short& index)
{
    // The line must exist before any of its cells is written, so one is added when the grid has
    // run out.
    ++index;
    if (index >= iLineCount)
        AddLine(false);
}

// On return index stands on the last line filled, or on the empty one below it after a final
// SUNDAY, and percent carries the quick code's share on to TakeServiceCode.
void frmClaim::ExpandQuickCode(short& index, const ClaimQuickCode& quick, long& percent)
{
    // Everything below the quick code is emptied first, so lines entered there earlier are lost,
    // and the new codes land on clean cells.
    for (short i = short(index + 1); i < iLineCount; ++i)
        ClearLine(i);
    percent = quick.percent;
    QString codes = quick.codes;
    QString numbers = quick.numServ;
    while (!codes.isEmpty()) {
        const QString entry = SplitFirst(codes, QLatin1Char(','));
        const QString number = SplitFirst(numbers, QLatin1Char(','));
        // SUNDAY is no code but an instruction to repeat the line above. RepeatOnSundays moves
        // index on by itself, so the step to the next line further down is left out.
        if (entry.trimmed().toUpper() == u"SUNDAY") {
            RepeatOnSundays(index, percent);
            continue;
        }
        txtServiceCode[index].SetText(entry);
        if (!quick.diagCode.isEmpty())
            txtDiagCode[index].SetText(quick.diagCode);
        // An empty number is not final: WriteLineFee replaces it with the units of the fee, at
        // least 1.
        txtNumServ[index].SetText(number);
        LookupLineFees(index, percent);
        // Moves on only while codes remain, so no blank line is added after the last one.
        if (!codes.isEmpty())
            NextCodeLine(index);
    }
}

void frmClaim::RepeatOnSundays(short& index, long percent)
{
    // The line to repeat is at index - 1, so SUNDAY as the first entry on the first line has
    // nothing to copy and is raised as an error.
    if (index < 1)
        RaiseError(9, QStringLiteral("SUNDAY needs a line above it"));
    const QDate today = Today();
    QDate day(today.year(), today.month(), 1);
    while (day.dayOfWeek() != Qt::Sunday)
        day = day.addDays(1);
    const int above = index - 1;
    // The line above takes the first Sunday of the current month in place of any date it had, and
    // each further Sunday gets a copy. In a 30-day month that starts on a Sunday, the line above
    // gets the 1st, four new lines get the 8th, 15th, 22nd and 29th, and index ends on the free
    // line after them.
    txtServiceDate[above].SetText(FormatShortDate(day));
    for (day = day.addDays(7); day.month() == today.month(); day = day.addDays(7)) {
        txtServiceCode[index].SetText(txtServiceCode[above].Text());
        txtDiagCode[index].SetText(txtDiagCode[above].Text());
        txtNumServ[index].SetText(txtNumServ[above].Text());
        LookupLineFees(index, percent);
        // Set after the lookup, which would otherwise leave an empty date cell with the date of
        // the line above.
        txtServiceDate[index].SetText(FormatShortDate(day));
        NextCodeLine(index);
    }
}

// Within its life every fee row read is kept for the rest of the pass; the
// outermost one of nested passes ends them.
class frmClaim::FeeRowsOfPass {
public:
    explicit FeeRowsOfPass(const frmClaim& form) : m_form(form)
    {
        // Passes nest, for instance when LineTableFee runs inside RepricePremiumsBelow. Only the
        // step from 0 to 1 makes the store, and only the step back to 0 drops it.
        if (m_form.m_passDepth++ == 0)
            m_form.m_feeRowsOfPass = std::make_unique<FeeRows>();
    }
    ~FeeRowsOfPass()
    {
        if (--m_form.m_passDepth == 0)
            m_form.m_feeRowsOfPass.reset();
    }
    // A copy would count the depth down a second time and end the pass while the outer one still
    // relies on the rows.
    FeeRowsOfPass(const FeeRowsOfPass&) = delete;
    FeeRowsOfPass& operator=(const FeeRowsOfPass&) = delete;

private:
    const frmClaim& m_form;
};

std::optional<FeeRow> frmClaim::FeeRowOfCode(const QString& key) const
{
    // Outside a pass every call reads the database, so an edit of the code table shows at the next
    // lookup.
    if (!m_feeRowsOfPass)
        return FeeRowOf(key);
    if (const auto known = m_feeRowsOfPass->find(key); known != m_feeRowsOfPass->end())
        return known->second;
    std::optional<FeeRow> row = FeeRowOf(key);
    // An absent row is kept as well, so an unknown code repeated on several lines costs one query
    // per pass.
    m_feeRowsOfPass->emplace(key, row);
    return row;
}

// Only a complete code of five characters is looked up. The first four find the row, and
// TableFeeOf gets the whole code, suffix included.
TableFee frmClaim::LookupLineFee(const QString& code) const
{
    if (code.size() != 5)
        return {};
    return TableFeeOf(code, FeeRowOfCode(code.left(4)), lDoctorSpecCode);
}

// Gives the fee for the code on the line before the number of services is applied. A negative fee
// in the table is not money but a percentage, and is turned here into an amount from the lines
// above.
TableFee frmClaim::LineTableFee(int line) const
{
    const QString code = txtServiceCode[line].Text();
    TableFee t;
    if (IsAllDigits(code) && !code.isEmpty()) {
        if (const std::optional<Currency> fee = DirectCodeFee(code)) {
            t.found = true;
            t.fee = *fee;
        }
    } else {
        t = LookupLineFee(code);
    }
    if (t.fee < Currency()) {
        // A table fee of -30 gives 30 percent. Fractions are cut off, so -12.5 counts as 12.
        const long p = long(-t.fee.raw() / Currency::Scale);
        const bool oneLine = PremiumOfOneLine(code, OptionText("Option26") == u"1");
        const FeeRowsOfPass pass(*this);
        std::vector<LineAbove> above;
        // The lines are gathered from the nearest upward, so the first element is the line
        // directly above the premium. Lines without a code are included, but carry no table fee.
        for (int i = line - 1; i >= 0; --i) {
            LineAbove a;
            a.code = txtServiceCode[i].Text();
            // This is the fee shown in the cell, so an amount typed there is what goes into the
            // premium; the table fee is passed beside it.
            a.feeText = txtFee[i].Text();
            if (!a.code.isEmpty()) {
                const TableFee ta = LookupLineFee(a.code);
                if (ta.found)
                    a.tableFee = ta.fee;
            }
            above.push_back(a);
            // The amount counts nothing above the first premium, nor above the one line it takes.
            if (a.tableFee && (oneLine || *a.tableFee < Currency()))
                break;
        }
        t.fee = PremiumAmount(p, oneLine, above);
    }
    return t;
}

void frmClaim::WriteLineFee(int line, const TableFee& t, long percent)
{
    const Currency unitFee = UnitFee(t.fee, t.units);
    txtFee[line].SetTag(unitFee.toString());
    const long units = std::max(t.units, 1L);
    CoolBox& num = txtNumServ[line];
    // A number the user typed is kept. Only an empty or non-numeric cell takes the units of the
    // fee.
    if (num.Text().isEmpty() || !IsAllDigits(num.Text()))
        num.SetText(QString::number(units));
    const long services = NullToLong(num.Text());
    num.SetTag(num.Text());
    const QString fee = FormatLineFee(LineFee(unitFee, services, percent));
    // The record is made before the text is written, so anything the change sets off already finds
    // the cell matching it.
    MarkFeePriced(line, fee, percent);
    txtFee[line].SetText(fee);
}

// RepricePremiumsBelow recalculates a premium only while its cell still shows exactly this text. A
// fee typed over it no longer matches and is left alone. The percent is kept so that a later
// pricing uses the same share.
void frmClaim::MarkFeePriced(int line, const QString& text, long percent)
{
    m_pricedFees[line] = PricedFee{text, percent};
}

// Fills empty cells only: the diagnosis comes from the first line, the date from the line just
// above. The fee is written even when the code is unknown; the result tells whether it was found.
bool frmClaim::LookupLineFees(int line, long percent)
{
    if (line != 0 && txtDiagCode[line].Text().isEmpty())
        txtDiagCode[line].SetText(txtDiagCode[0].Text());
    const TableFee t = LineTableFee(line);
    WriteLineFee(line, t, percent);
    if (txtServiceDate[line].Text().isEmpty()) {
        // The first line has none above it and takes the last service date used, or today when
        // there is none.
        if (line > 0)
            txtServiceDate[line].SetText(txtServiceDate[line - 1].Text());
        else
            txtServiceDate[line].SetText(FormatShortDate(sLastServiceDate.isEmpty() ? QVariant(Today())
                                                                                     : QVariant(sLastServiceDate)));
    }
    return t.found;
}

void frmClaim::ForgetTypedPremiums(int lines)
{
    // The save keeps no mark of a typed fee: a stored premium whose amount is
    // not the rule's over the stored lines above was typed, and stays so.
    const FeeRowsOfPass pass(*this);
    for (int i = 0; i < lines && i < iLineCount; ++i) {
        const QString code = txtServiceCode[i].Text();
        // Direct codes and codes with an ordinary fee are passed over; only premiums depend on the
        // lines above.
        if (IsAllDigits(code) || !(LookupLineFee(code).fee < Currency()))
            continue;
        try {
            const TableFee t = LineTableFee(i);
            // The amount is worked out from the stored number of services at the full 100 percent
            // and compared as formatted text, just as the cell shows it. Dropping the record on a
            // difference is what stops later repricing of that line.
            const QString rule = FormatLineFee(LineFee(UnitFee(t.fee, t.units), NullToLong(txtNumServ[i].Text()), 100));
            if (rule != txtFee[i].Text())
                m_pricedFees.erase(i);
        } catch (const AppError& e) {
            // A stored fee above that is no number: the premium is kept as stored.
            if (e.number() != 13)
                throw;
            m_pricedFees.erase(i);
        }
    }
}

// Works downward from the line after the given one, so each premium is calculated from fees above
// it that are already up to date.
void frmClaim::RepricePremiumsBelow(int line, int lastChanged)
{
    // Writing a fee can lead back here, and while lines are being moved the cells and their
    // records may not match. Both cases leave at once.
    if (m_repricingPremiums || m_movingLines > 0)
        return;
    m_repricingPremiums = true;
    // The flag is reset on every way out, an exception included; left set, it would stop all later
    // repricing.
    const auto done = qScopeGuard([this] { m_repricingPremiums = false; });
    const FeeRowsOfPass pass(*this);
    for (int i = std::max(line + 1, 0); i < iLineCount; ++i) {
        const QString code = txtServiceCode[i].Text();
        const TableFee own = LookupLineFee(code);
        const bool premium = own.fee < Currency();
        const auto priced = m_pricedFees.find(i);
        // Four conditions: the table fee is a percentage, the code is not a direct one, the line
        // has a pricing record, and the cell still shows the recorded amount. The last one
        // protects a fee typed by the user.
        if (premium && !IsAllDigits(code) && priced != m_pricedFees.end() && priced->second.text == txtFee[i].Text()) {
            try {
                WriteLineFee(i, LineTableFee(i), priced->second.percent);
            } catch (const AppError& e) {
                // A fee above that is no number (yet, while it is typed) leaves the premium as it was;
                // the save refuses that fee.
                if (e.number() != 13)
                    throw;
            }
        }
        // Every premium's walk upward ends at the first premium above it: no line below this
        // one counts a line that changed.
        if (premium && i > lastChanged)
            break;
    }
}
