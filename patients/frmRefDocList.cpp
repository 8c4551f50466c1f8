/*
 * Looks up referring doctors and hands one back as text. Return in either box, or plus and minus
 * in the boxes and the list, leads to LoadRefDoc, which builds the query from both boxes, refills
 * the grid and writes the total. The list's key handler sends typed characters back to the boxes,
 * so a search can be refined from the keyboard alone. OK and Cancel only hide the form, because
 * the caller still has to read sDoctor before unloading it.
 */
#include "patients/frmRefDocList.h"

#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

constexpr int kRefDocListWidth = 4395, kRefDocListHeight = 4575;
constexpr int kNameWidth = 2400;

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Restores the normal pointer however the search ends.
class WaitPointer {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop; a copied object
    // would pop twice, hence the deleted copy operations.
    WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QGuiApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

}  // namespace

frmRefDocList::frmRefDocList(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmRefDocList"));
    SetBorderStyle(vbBSNone);
    setWindowFlag(Qt::Tool, true);  // not in the task bar
    DrawTitleBand(this, QStringLiteral("Referring doctors List"));
    Move(0, 0, kRefDocListWidth, kRefDocListHeight);

    lblSpec.setObjectName(QStringLiteral("lblSpec"));
    Label1.setObjectName(QStringLiteral("Label1"));
    lblTotal.setObjectName(QStringLiteral("lblTotal"));
    // The member names mislead: lblSpec shows "&Name:" and belongs to txtName, while Label1 is the
    // caption of txtSpec.
    lblSpec.setBuddy(txtName.textBox());
    Label1.setBuddy(txtSpec.textBox());
    MoveTwips(&lblSpec, 120, 645, 900, 240);
    txtName.Move(1080, 600, 3195, 315);
    MoveTwips(&Label1, 120, 1020, 900, 240);
    txtSpec.Move(1080, 975, 3195, 315);
    txtSpec.SetHasDropDown(true);
    txtSpec.SetHasPullDown(true);
    txtSpec.SetItemsDropdown(16);
    gridRefDoc.Move(120, 1395, 4155, 2505);
    MoveTwips(&lblTotal, 120, 4035, 1860, 240);
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    cmdOK.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);
    MoveTwips(&cmdOK, 2040, 3990, 1050, 375);
    MoveTwips(&cmdCancel, 3225, 3990, 1050, 375);
    SetCancelButton(&cmdCancel);

    connect(&cmdOK, &QPushButton::clicked, this, &frmRefDocList::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmRefDocList::cmdCancel_Click);
    connect(&txtName, &CoolBox::KeyPress, this, &frmRefDocList::txtName_KeyPress);
    connect(&txtName, &CoolBox::KeyDown, this, &frmRefDocList::txtName_KeyDown);
    connect(&txtName, &CoolBox::LostFocus, this, &frmRefDocList::txtName_LostFocus);
    connect(&txtSpec, &CoolBox::KeyPress, this, &frmRefDocList::txtSpec_KeyPress);
    connect(&txtSpec, &CoolBox::KeyDown, this, &frmRefDocList::txtSpec_KeyDown);
    connect(&txtSpec, &CoolBox::LostFocus, this, &frmRefDocList::txtSpec_LostFocus);
    connect(&gridRefDoc, &FlexGrid::KeyPress, this, &frmRefDocList::gridRefDoc_KeyPress);
    connect(&gridRefDoc, &FlexGrid::DblClick, this, &frmRefDocList::cmdOK_Click);
}

frmRefDocList::~frmRefDocList() = default;

void frmRefDocList::Form_Load()
{
    ApplyColorScheme(this);
    SetupGrid(&gridRefDoc, 3);
    gridRefDoc.SetAllowUserResizing(flexResizeNone);
    gridRefDoc.SetRowHeight(0, 500);
    gridRefDoc.SetRowHeightMin(240);
    SetGridColumn(&gridRefDoc, 0, QStringLiteral("Prov."), 810, flexAlignCenterCenter);
    SetGridColumn(&gridRefDoc, 1, QStringLiteral("Spec."), 600, flexAlignCenterCenter);
    SetGridColumn(&gridRefDoc, 2, QStringLiteral("Name"), kNameWidth, flexAlignGeneral);
    FormatGridHeader(&gridRefDoc, true);
    FillSpecialtyList(txtSpec);
}

// With a name present the focus goes to the list with a whole row selected, so Return can pick it
// at once; without one the user starts in the name box.
void frmRefDocList::Form_Activate()
{
    KeepFormOnScreen(this);
    if (txtName.Text().isEmpty()) {
        txtName.SetFocus();
        return;
    }
    gridRefDoc.setFocus();
    gridRefDoc.SetCol(0);
    gridRefDoc.SetColSel(gridRefDoc.Cols() - 1);
}

void frmRefDocList::LoadRefDoc()
{
    WaitPointer wait;
    try {
        const QString name = txtName.Text();
        QString sql = RefDocSearchSql(name);
        // The box holds a bare code or "01 - description"; the first two characters are the code
        // either way. A single digit fails the size test below and does not narrow the search.
        const QString specialty = txtSpec.Text().left(2);
        // Two digits only, so the code is safe in the statement as it stands.
        if (!IsAllDigits(name) && specialty.size() == 2 && IsAllDigits(specialty)) {
            const QString where = QStringLiteral("Where ");
            // The condition goes right behind the first "Where " and ends in And, giving "Where
            // SpecCode='01' And ...". RefDocSearchSql must therefore return a statement whose
            // "Where " is followed by a condition.
            const qsizetype at = sql.indexOf(where, 0, Qt::CaseInsensitive) + where.size();
            sql.insert(at, QStringLiteral("SpecCode='") + specialty + QStringLiteral("' And "));
        }
        std::vector<QStringList> rows;
        auto rs = OpenMainRecordset(sql, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({rs->Fields(QStringLiteral("ProviderNum")).toString(),
                            rs->Fields(QStringLiteral("SpecCode")).toString(),
                            rs->Fields(QStringLiteral("LName")).toString() + QStringLiteral(", ") +
                                rs->Fields(QStringLiteral("FName")).toString()});
        rs->Close();
        // Counted before the filler row is added, so an empty result still reads "No matches
        // found." The filler gives SetRow(1) a row to stand on, and its empty name makes
        // cmdOK_Click refuse it.
        const auto count = rows.size();
        if (rows.empty())
            rows.push_back({QString(), QString(), QString()});
        gridRefDoc.LoadTexts(3, std::move(rows));
        gridRefDoc.SetRow(1);
        gridRefDoc.SetCol(0);
        gridRefDoc.SetColSel(2);
        lblTotal.setText(count == 0 ? QStringLiteral("No matches found.")
                                    : QString::number(count) + QStringLiteral(" matches found."));
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmRefDocList::StepInitial(bool forward)
{
    // An empty name gives the null character, which sorts below "A": forward then yields "A" and
    // back yields "Z", as for a leading digit. One letter replaces the whole name, so "Smith"
    // stepped forward becomes "T".
    const QChar first = txtName.Text().isEmpty() ? QChar() : txtName.Text().at(0).toUpper();
    QChar next;
    if (forward)
        next = (first >= QLatin1Char('Z') || first < QLatin1Char('A')) ? QLatin1Char('A')
                                                                         : QChar(first.unicode() + 1);
    else
        next = (first > QLatin1Char('Z') || first <= QLatin1Char('A')) ? QLatin1Char('Z')
                                                                         : QChar(first.unicode() - 1);
    txtName.SetText(QString(next));
    LoadRefDoc();
    gridRefDoc.setFocus();
}

void frmRefDocList::CompleteSpecialty()
{
    const QString text = txtSpec.Text();
    try {
        // Completed text such as "01 - ..." is longer than two characters and passes untouched, so
        // the key handlers and LostFocus can both call this. If the lookup fails, the typed code
        // stays.
        if ((text.size() == 1 || text.size() == 2) && IsAllDigits(text))
            txtSpec.SetText(text + QStringLiteral(" - ") + SpecialtyName(text));
    } catch (const std::exception& e) {
        ReportError(e);
    }
    txtSpec.SetSelStart(0);
    txtSpec.SetSelLength(int(txtSpec.Text().size()));
}

void frmRefDocList::TypeInto(CoolBox& box, const QString& text)
{
    // Must be off before the focus arrives, or the new character would be selected and the next
    // key would overwrite it. The LostFocus handlers of both boxes turn it on again.
    box.SetSelectOnFocus(false);
    box.SetText(text);
    box.SetFocus();
    box.SetSelStart(int(text.size()));
}

// --- keys --------------------------------------------------------------------------------------

void frmRefDocList::txtName_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        LoadRefDoc();
        gridRefDoc.setFocus();
    } else if (KeyAscii == '+' || KeyAscii == '-') {
        const bool forward = KeyAscii == '+';
        KeyAscii = 0;
        StepInitial(forward);
    } else if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        // A letter is raised at the start or after a non-letter, so "o'brien" becomes "O'Brien".
        // The end of the text decides, not the caret position.
        const QString text = txtName.Text();
        if (text.isEmpty() || !IsLetter(text.back()))
            KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

void frmRefDocList::txtName_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        txtSpec.SetFocus();
    }
}

void frmRefDocList::txtName_LostFocus()
{
    txtName.SetSelectOnFocus(true);
}

void frmRefDocList::txtSpec_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        CompleteSpecialty();
        LoadRefDoc();
        gridRefDoc.setFocus();
    } else if (KeyAscii == '+' || KeyAscii == '-') {
        const bool forward = KeyAscii == '+';
        KeyAscii = 0;
        try {
            // Steps from the code alone; CompleteSpecialty then adds the description. The focus
            // stays here, so repeated keys browse the specialties. After an error the return skips
            // the search and the list keeps its rows.
            const QString code = txtSpec.Text().left(2);
            const QString field = QStringLiteral("SpecCode");
            const QString table = QStringLiteral("speccodes");
            txtSpec.SetText(forward ? NextValue(code, field, table) : PreviousValue(code, field, table));
        } catch (const std::exception& e) {
            ReportError(e);
            return;
        }
        CompleteSpecialty();
        LoadRefDoc();
    }
}

void frmRefDocList::txtSpec_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyUp) {
        KeyCode = 0;
        txtName.SetFocus();
    } else if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        gridRefDoc.setFocus();
    }
}

void frmRefDocList::txtSpec_LostFocus()
{
    txtSpec.SetSelectOnFocus(true);
    CompleteSpecialty();
    txtSpec.SetSelStart(0);
}

void frmRefDocList::gridRefDoc_KeyPress(short& KeyAscii)
{
    // The key is consumed before acting and handed back only for control characters without a use
    // here. Plus and minus must be tested before the last printable branch, which would otherwise
    // type them into the name. Digits start a specialty, other printable characters a name.
    const short key = KeyAscii;
    if (key == 0)
        return;
    KeyAscii = 0;
    if (key == vbKeyReturn)
        cmdOK_Click();
    else if (key == '+' || key == '-')
        StepInitial(key == '+');
    else if (key >= '0' && key <= '9')
        TypeInto(txtSpec, QString(QChar(key)));
    else if (key >= 32)
        TypeInto(txtName, QString(QChar(key)).toUpper());
    else
        KeyAscii = key;
}

// --- buttons ---------------------------------------------------------------------------------

void frmRefDocList::cmdOK_Click()
{
    // Row 0 is the heading. A real match has at least ", " in its name cell, so an empty name
    // means the filler row or no valid row.
    const int row = gridRefDoc.Row();
    const QString name = row >= 1 && row < gridRefDoc.Rows() ? gridRefDoc.TextMatrix(row, 2) : QString();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Please select a referring doctor"), vbInformation);
        return;
    }
    sDoctor = gridRefDoc.TextMatrix(row, 0) + QStringLiteral(" - ") + name;
    Hide();
}

void frmRefDocList::cmdCancel_Click()
{
    // Clears the choice of an earlier OK, which would otherwise survive if the same form were
    // shown again.
    sDoctor.clear();
    Hide();
}
