/*
 * Runs one typed SQL statement against the main database, with pick lists of tables and fields to
 * help compose it. Key presses in the text box pass through a composer that may replace the text
 * and open a list, and a pick is appended to the text. OK or Enter sends the text to RunStatement,
 * which counts the rows of deletes and updates before it executes them. A Select is not executed
 * here: the statement is left in ShowTable and TableStatement and the window hides.
 * OpenSqlConsole, waiting on the modal window, then reads both and opens the table viewer.
 */
#include "admin/frmSQL.h"

#include "admin/AdminWindows.h"

#include "admin/SqlConsole.h"
#include "admin/frmTable.h"
#include "core/AppVersion.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

// Sizes are in twips. The window has two heights: 1455 while only the text box and buttons show,
// and 3000 while a pick list is open.
constexpr int kSQLWidth = 6615, kSQLClosedHeight = 1455, kSQLOpenHeight = 3000;
constexpr int kBoxLeft = 240, kBoxTop = 480, kBoxWidth = 6135, kBoxHeight = 285;
constexpr int kButtonTop = 960, kButtonWidth = 1095, kButtonHeight = 345;
constexpr int kListWidth = 2400;

// Reads a single count. An empty recordset gives an invalid QVariant, which converts to 0, so
// callers see "no rows" and not an error. An engine error passes through to the caller's catch.
long CountOf(const QString& sql)
{
    auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
    const QVariant value = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    return long(value.toLongLong());
}

// The tables a user may see: attribute flags all clear.
QStringList PlainTableNames()
{
    QStringList names;
    // A single attribute bit is enough to leave a table out. In DAO that covers system, hidden and
    // linked tables.
    for (const dao::TableDef& t : gMainDb->TableDefs())
        if (t.Attributes == 0)
            names.append(t.Name);
    return names;
}

}  // namespace

frmSQL::frmSQL(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    SetBorderStyle(vbBSNone);
    SetClientSize(kSQLWidth, kSQLClosedHeight);
    SetDragByBody(true);

    MoveTwips(lblMessage, kBoxLeft, 240, kBoxWidth, 240);
    lblMessage.setBuddy(txtSQL.textBox());
    txtSQL.Move(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
    txtSQL.SetHasDropDown(true);
    txtSQL.SetHasPullDown(true);
    // The caret and selection must survive a focus change: CaretToEnd and the error handling in
    // RunStatement place them by hand.
    txtSQL.SetSelectOnFocus(false);
    txtList.hide();
    // The list's keys are handled in eventFilter, before the list widget's own key search sees
    // them.
    txtList.installEventFilter(this);

    // The row of buttons ends flush with the text box: 240 + 6135 - 3 * 1095 - 240 = 2850 for the
    // first, and three widths plus two gaps of 120 bring the last one's right edge to 6375, the
    // same as the box.
    int left = kBoxLeft + kBoxWidth - 3 * kButtonWidth - 240;
    for (QPushButton* b : {&cmdOK, &cmdClear, &cmdCancel}) {
        MoveTwips(b, left, kButtonTop, kButtonWidth, kButtonHeight);
        b->setAutoDefault(false);
        left += kButtonWidth + 120;
    }
    cmdOK.setEnabled(false);

    connect(&cmdOK, &QPushButton::clicked, this, &frmSQL::cmdOK_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmSQL::cmdClear_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmSQL::cmdCancel_Click);
    connect(&txtSQL, &CoolBox::KeyPress, this, &frmSQL::txtSQL_KeyPress);
    connect(&txtSQL, &CoolBox::Change, this, &frmSQL::txtSQL_Change);
    connect(&txtSQL, &CoolBox::GotFocus, this, &frmSQL::txtSQL_GotFocus);
    connect(&txtList, &QListWidget::itemDoubleClicked, this, [this] { txtList_Pick(); });
}

void frmSQL::Form_Load()
{
    txtSQL.SetBackColor(gFieldColor);
    txtSQL.SetBackColorFocus(gFocusColor);
    txtSQL.SetBackColorDropdown(gFocusColor);
    if (!gDropDownPicture.isNull())
        txtSQL.SetPicture(QPixmap::fromImage(gDropDownPicture));
    QPalette field = txtList.palette();
    field.setColor(QPalette::Base, VbColorToQColor(gFieldColor));
    txtList.setPalette(field);
    CentreOnScreen(*this);
}

// Runs at each activation. When access is refused, ShowTable is cleared so that OpenSqlConsole
// does not go on to the viewer.
void frmSQL::Form_Activate()
{
    if (!CheckWindowAccess(this)) {
        ShowTable = false;
        return;
    }
    txtSQL.SetFocus();
}

void frmSQL::Form_Paint()
{
    // The window has no border of its own, so its frame is drawn here. The last visible pixel is
    // at width - 1 and height - 1.
    QPainter p(this);
    p.setPen(Qt::black);
    const int w = width() - 1, h = height() - 1;
    p.drawLine(0, 0, 0, h);
    p.drawLine(0, h, w, h);
    p.drawLine(w, 0, w, h);
    p.drawLine(0, 0, w, 0);
}

void frmSQL::Form_DblClick()
{
    if (WindowState() == vbNormal)
        SetWindowState(vbMinimized);
}

void frmSQL::Form_KeyDown(short& KeyCode, short& Shift)
{
    Q_UNUSED(Shift);
    QWidget* focus = QApplication::focusWidget();
    // Escape unloads the window only when no control holds the focus. The text box and the list
    // give Escape their own meaning, Cancel and closing the list.
    if (KeyCode == 27 && (focus == nullptr || focus == this)) {
        KeyCode = 0;
        Unload();
    }
}

bool frmSQL::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &txtList && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape) {
            CloseList();
            txtSQL.SetFocus();
            // Returning true ends the key here, so Escape closes just the list and not the console
            // too.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            txtList_Pick();
            return true;
        }
        // The typed text is compared, not the key code, so the operators work whatever keys or
        // Shift state produce them. The operator picks the current entry and is appended after it.
        const QString typed = key->text();
        if (typed == QLatin1String("<") || typed == QLatin1String("=") || typed == QLatin1String(">")) {
            txtList_Pick(typed.at(0));
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmSQL::txtSQL_Change()
{
    // Blanks alone enable the button too; RunStatement trims the text and returns when nothing is
    // left.
    cmdOK.setEnabled(!txtSQL.Text().isEmpty());
}

// Going back to the text box dismisses an open list, which also shrinks the window again.
void frmSQL::txtSQL_GotFocus()
{
    if (txtList.isVisible())
        CloseList();
}

void frmSQL::txtSQL_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        RunStatement();
        return;
    }
    if (KeyAscii == 27) {
        KeyAscii = 0;
        cmdCancel_Click();
        return;
    }
    // Only codes 1 to 255 are offered to the composer; 0 means the key was already consumed.
    if (KeyAscii <= 0 || KeyAscii > 255)
        return;
    // The composer sees the text and selection as they are before this key takes effect. With None
    // the key is left alone; with Head or Where the composed text replaces the whole box, and the
    // key is zeroed so that its character is not typed as well.
    const ConsoleKeyEffect effect =
        ConsoleComposeKey(QChar(KeyAscii), txtSQL.Text(), txtSQL.SelStart(), txtSQL.SelLength());
    switch (effect.kind) {
    case ConsoleKeyEffect::None:
        return;
    case ConsoleKeyEffect::Head:
        KeyAscii = 0;
        txtSQL.SetText(effect.text);
        CaretToEnd();
        OpenTableList();
        return;
    case ConsoleKeyEffect::Where:
        KeyAscii = 0;
        txtSQL.SetText(effect.text);
        CaretToEnd();
        OpenFieldList();
        return;
    }
}

void frmSQL::CaretToEnd()
{
    txtSQL.SetSelStart(int(txtSQL.Text().size()));
    txtSQL.SetSelLength(0);
}

void frmSQL::OpenTableList()
{
    // Set before the list shows, because txtList_Pick reads it to tell a table name from a field
    // name.
    m_listMode = true;
    try {
        ShowList(ConsoleTableList(PlainTableNames()));
    } catch (const std::exception& e) {
        txtList.hide();
        ReportError(e);
    }
}

void frmSQL::OpenFieldList()
{
    m_listMode = false;
    try {
        // The fields are those of the table last picked from the table list, not of a name typed
        // by hand. Without such a pick, or when the table is not found, no list opens.
        if (m_chosenTable.isEmpty())
            return;
        for (const dao::TableDef& t : gMainDb->TableDefs()) {
            if (t.Name.compare(m_chosenTable, Qt::CaseInsensitive) != 0)
                continue;
            QStringList fields;
            for (const dao::Field& f : t.Fields)
                fields.append(f.Name);
            ShowList(fields);
            return;
        }
    } catch (const std::exception& e) {
        txtList.hide();
        ReportError(e);
    }
}

void frmSQL::ShowList(const QStringList& entries)
{
    txtList.clear();
    txtList.addItems(entries);
    const int textWidth = PixelsToTwips(QFontMetrics(font()).horizontalAdvance(txtSQL.Text()));
    // The list opens just right of the typed text. Its left edge is capped at 6615 - 600 = 6015,
    // which keeps a quarter of its width inside the window for long statements.
    const int left = std::min(txtSQL.Left() + textWidth + 90, kSQLWidth - kListWidth / 4);
    SetClientSize(kSQLWidth, kSQLOpenHeight);
    MoveTwips(txtList, left, txtSQL.Top(), kListWidth, kSQLOpenHeight - txtSQL.Top());
    update();
    txtList.show();
    txtList.raise();
    // With the first entry current, Enter can pick at once. An empty list has no current item, and
    // txtList_Pick then does nothing.
    if (txtList.count() > 0)
        txtList.setCurrentRow(0);
    txtList.setFocus();
}

void frmSQL::CloseList()
{
    txtList.hide();
    SetClientSize(kSQLWidth, kSQLClosedHeight);
    update();
}

// Appends the current entry and a blank to the statement. A table picked after "UPDATE " gives
// "UPDATE Claims Set " and leads straight on to the field list; any other pick returns to the text
// box. A field picked with "=" adds the name and then "= ".
void frmSQL::txtList_Pick(QChar op)
{
    QListWidgetItem* item = txtList.currentItem();
    if (!item)
        return;
    const QString entry = item->text();
    // Kept in a local because m_listMode is reset below, before the value is last needed.
    const bool tables = m_listMode;
    QString text = txtSQL.Text() + entry + QLatin1Char(' ');
    const bool update = text.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive);
    if (tables) {
        m_chosenTable = entry;
        if (update)
            text += QStringLiteral("Set ");
    }
    txtSQL.SetText(text);
    CaretToEnd();
    CloseList();
    // Lets events left over from closing the list run before a second list may open.
    DoEvents();
    m_listMode = false;
    if (tables && update) {
        OpenFieldList();
    } else {
        txtSQL.SetFocus();
    }
    if (!op.isNull()) {
        txtSQL.SetText(txtSQL.Text() + op + QLatin1Char(' '));
        CaretToEnd();
    }
}

void frmSQL::cmdOK_Click()
{
    RunStatement();
}

void frmSQL::cmdClear_Click()
{
    CloseList();
    txtSQL.SetText(QString());
    txtSQL.SetFocus();
}

void frmSQL::cmdCancel_Click()
{
    // Both results are cleared before hiding, so OpenSqlConsole finds no request for the viewer
    // when its modal Show returns.
    ShowTable = false;
    TableStatement.clear();
    Hide();
}

// The counts first; true when the statement may run.
bool frmSQL::CountAndConfirm(const QString& statement)
{
    // Kinds other than those counted run without a question.
    const ConsoleStatementKind kind = ClassifyConsoleStatement(statement);
    if (kind == ConsoleStatementKind::Other)
        return true;
    const QString table = ConsoleTargetTable(kind, statement);
    const long total = CountOf(ConsoleTotalCountSql(table));
    const QString where = ConsoleWherePart(statement);
    // The engine counts the matching rows; opening each of them would be slow.
    const long affected = where.isEmpty() || total == 0 ? total : CountOf(ConsoleAffectedCountSql(table, where));
    const ConsoleCountDecision d = DecideOnCounts(kind, total, affected);
    // Nothing to ask means nothing to run: the user is only told, and the statement is refused.
    if (!d.ask) {
        MsgBox(d.prompt, vbInformation, d.title);
        return false;
    }
    return MsgBox(d.prompt, vbYesNo | vbQuestion, d.title) == vbYes;
}

void frmSQL::RunStatement()
{
    const QString statement = txtSQL.Text().trimmed();
    if (statement.isEmpty())
        return;
    if (HasSecondStatement(statement)) {
        MsgBox(QStringLiteral("Only one statement can be run at a time: remove what follows the \";\"."),
               vbExclamation, ProductName());
        return;
    }
    const ConsoleStatementKind kind = ClassifyConsoleStatement(statement);
    if (kind == ConsoleStatementKind::Select) {
        // The viewer shows what it reads; the console has only the engine's
        // refusal of a statement that returns rows.
        ShowTable = true;
        // The statement goes to OpenSqlConsole through this member. The box is cleared for the
        // next visit, after the text has joined the history.
        TableStatement = statement;
        txtSQL.AddItem(statement);
        txtSQL.SetText(QString());
        Hide();
        return;
    }
    bool syntaxError = false;
    const QString table = ConsoleTargetTable(kind, statement, &syntaxError);
    if (syntaxError) {
        MsgBox(QStringLiteral("Syntax Error in Delete statement"), vbExclamation, ProductName());
        return;
    }
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
        if (!CountAndConfirm(statement))
            return;
        // dbFailOnError makes the engine raise an error and roll back the statement's changes,
        // instead of quietly skipping rows it cannot change. Text and history change only after
        // success, so a failed statement stays in the box to be corrected.
        gMainDb->Execute(statement, dao::dbFailOnError);
        txtSQL.AddItem(statement);
        txtSQL.SetText(QString());
    } catch (const AppError& e) {
        if (e.number() == dao::errInputTableNotFound) {
            // The name comes from the parsed statement or, when that gave none, from the engine's
            // message. It is searched in the untrimmed box text so that the selection offsets fit.
            const QString name = table.isEmpty() ? TableNamedByEngine(e.description()) : table;
            txtSQL.SetFocus();
            const qsizetype at = txtSQL.Text().indexOf(name, 0, Qt::CaseInsensitive);
            // An empty name would be found at position 0, hence the second test.
            if (at >= 0 && !name.isEmpty()) {
                txtSQL.SetSelStart(int(at));
                txtSQL.SetSelLength(int(name.size()));
            }
            MsgBox(NotATableMessage(name), vbExclamation, ProductName());
        } else {
            MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vbOKOnly, ProductName());
        }
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbOKOnly, ProductName());
    }
}

// Show returns once the console is hidden or unloaded. The two members are cleared first because a
// console that was only hidden keeps their values from the last visit.
void OpenSqlConsole()
{
    try {
        frmSQL& console = FormInstance<frmSQL>();
        console.ShowTable = false;
        console.TableStatement.clear();
        console.Show(vbModal);
        DoEvents();
        // Escape may have unloaded the console. IsLoaded is asked first, since FormInstance would
        // otherwise load a new one just to read its flag.
        if (!IsLoaded<frmSQL>() || !FormInstance<frmSQL>().ShowTable)
            return;
        // Copied before other windows are unloaded and shown.
        const QString statement = FormInstance<frmSQL>().TableStatement;
        if (Form* system = FindLoadedForm(QStringLiteral("frmSystem")); system && system->Visible())
            system->Unload();
        frmTable& viewer = FormInstance<frmTable>();
        viewer.Show();
        // The viewer tells a refused level at its activation; nothing is read for it.
        if (!statement.isEmpty() && viewer.isVisible() && HasAccess(RequiredAccessLevel(viewer.Name())))
            viewer.OpenSQL(statement);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("OpenSqlConsole"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("OpenSqlConsole"));
    }
}
