// The Profile page of the patient window: free-text lines about the patient
// under the office's sections, edited in place.
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/KeyMapping.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "patients/frmPatients.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QEvent>
#include <functional>

namespace {
// The order here must match the tab-separated order in which addRow and StoreProfileLine build a
// row. The two ID columns are read back as part of the record's key when a line is stored, so a
// swapped column would write to another record.
enum ProfileColumn : int { colSection = 0, colText = 1, colSectionID = 2, colCounterID = 3 };

// The grid's focus-in, which the grid control does not raise itself.
class FocusInFilter : public QObject {
public:
    FocusInFilter(QObject* parent, std::function<void()> onFocus) : QObject(parent), m_onFocus(std::move(onFocus))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            m_onFocus();
        // False hands the event on, so the grid still does its own focus handling.
        return false;
    }

private:
    std::function<void()> m_onFocus;
};
}  // namespace

void frmPatients::ConnectProfile()
{
    connect(gridProfile, &FlexGrid::DblClick, this, &frmPatients::gridProfile_DblClick);
    connect(gridProfile, &FlexGrid::KeyDown, this, &frmPatients::gridProfile_KeyDown);
    connect(gridProfile, &FlexGrid::KeyPress, this, &frmPatients::gridProfile_KeyPress);
    // The grid is the filter's parent, so Qt deletes the filter together with it.
    gridProfile->installEventFilter(new FocusInFilter(gridProfile, [this] { gridProfile_GotFocus(); }));
    connect(txtEditProfile, &CoolBox::KeyPress, this, &frmPatients::txtEditProfile_KeyPress);
    connect(txtEditProfile, &CoolBox::LostFocus, this, &frmPatients::txtEditProfile_LostFocus);
    txtEditProfile->SetBackColor(gFieldColor);
    txtEditProfile->SetBackColorFocus(gFocusColor);
}

// Rebuilds the grid from nothing: for each section its stored lines, then one empty row for a new
// line, and below the last section filler rows that have no section. Without a patient being
// edited, a hint takes the grid's place.
void frmPatients::LoadPatientProfile()
{
    try {
        FlexGrid& grid = *gridProfile;
        // Hidden before the rows go, because its tag names a row of the old list and a grid focus
        // while it is visible would store its text there.
        txtEditProfile->SetVisible(false);
        grid.SetRows(0);
        if (!Editing) {
            grid.hide();
            lblNoProfile->setText(QStringLiteral("Please select a patient first on the 'General' page."));
            lblNoProfile->show();
            return;
        }
        const qlonglong patientID = txtFields[boxPatientID].Text().trimmed().toLongLong();
        struct Section {
            QVariant id;
            QString name;
        };
        std::vector<Section> sections;
        {
            // The inner scope releases this recordset before the loop below opens one per section.
            // The fields are taken by position, so the table's first two columns must stay the ID
            // and the name.
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patientprofilesetup"),
                                             dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext())
                sections.push_back({rs->Fields(0), rs->Fields(1).toString()});
        }
        grid.SetRedraw(false);
        const auto addRow = [&grid](const QString& name, const QString& text, const QVariant& section,
                                    qlonglong counter) {
            grid.AddItem(name + QLatin1Char('\t') + text + QLatin1Char('\t') + section.toString() +
                         QLatin1Char('\t') + QString::number(counter));
        };
        for (const Section& section : sections) {
            // Ends as the highest counter among the lines shown, since they come in counter order;
            // it stays 0 for a section with none, whose entry row then gets counter 1.
            qlonglong last = 0;
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select CounterID, Message From patientprofiles Where PatientID = ? And "
                               "SectionID = ? Order By CounterID"),
                QVariantList{patientID, section.id}, dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString message = rs->Fields(1).isNull() ? QString() : rs->Fields(1).toString();
                if (message.trimmed().isEmpty())
                    continue;
                last = rs->Fields(0).toLongLong();
                addRow(section.name, message, section.id, last);
            }
            addRow(section.name, QString(), section.id, last + 1);
        }
        // Fillers down to the bottom of the visible area, at least one.
        grid.AddItem(QString());
        // Adds rows until the last one starts at or below the grid's lower edge. The limit of 500
        // ends the loop even if that is never reached.
        for (int guard = 0; guard < 500 && grid.Height() > grid.RowPos(grid.Rows() - 1); ++guard)
            grid.AddItem(QString());
        grid.SetRedraw(true);
        lblNoProfile->hide();
        grid.show();
    } catch (const AppError& e) {
        ReportError(e, QString());
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// Places the edit box over the text cell of the current row. Callers set its text first, since
// only the position, the tag and the caret are handled here. Filler rows have no section to store
// under and are refused.
void frmPatients::OpenProfileEditor()
{
    FlexGrid& grid = *gridProfile;
    const int row = grid.Row();
    if (row < 0 || row >= grid.Rows() || grid.TextMatrix(row, colSection).isEmpty())
        return;
    CoolBox& editor = *txtEditProfile;
    // Remembers the row being edited, as the grid's current row can change before the text is
    // stored.
    editor.SetTag(QString::number(row));
    editor.Move(grid.Left() + grid.ColPos(colText), grid.Top() + grid.RowPos(row));
    // The caret goes behind the text, so typing carries on after the letter or date that opened
    // the box.
    editor.SetSelStart(int(editor.Text().size()));
    editor.SetVisible(true);
    editor.raise();
    editor.SetFocus();
}

void frmPatients::gridProfile_DblClick()
{
    const FlexGrid& grid = *gridProfile;
    if (grid.Row() < 0 || grid.Row() >= grid.Rows())
        return;
    // Takes the text column whichever column was clicked.
    txtEditProfile->SetText(grid.TextMatrix(grid.Row(), colText));
    OpenProfileEditor();
}

void frmPatients::gridProfile_KeyDown(short& KeyCode, short& Shift)
{
    // Compares the whole shift state, so Ctrl together with Shift or Alt does not count.
    if (KeyCode != 68 || Shift != vbCtrlMask)
        return;
    txtEditProfile->SetText(FormatShortDate(Today()) + QStringLiteral(" - "));
    OpenProfileEditor();
}

// The key decides what the box starts with: Backspace gives the cell less its last character ("ab"
// becomes "a"), Return and Space the cell as it is, and a printable character replaces it, in
// upper case. In an empty cell, left(-1) gives the empty string back.
void frmPatients::gridProfile_KeyPress(short& KeyAscii)
{
    const FlexGrid& grid = *gridProfile;
    if (grid.Row() < 0 || grid.Row() >= grid.Rows())
        return;
    const QString cell = grid.TextMatrix(grid.Row(), grid.Col());
    if (KeyAscii == vbKeyBack)
        txtEditProfile->SetText(cell.left(cell.size() - 1));
    else if (KeyAscii == vbKeyReturn || KeyAscii == vbKeySpace)
        txtEditProfile->SetText(cell);
    else if (KeyAscii > 32)
        txtEditProfile->SetText(QString(QChar(KeyAscii)).toUpper());
    OpenProfileEditor();
}

void frmPatients::gridProfile_GotFocus()
{
    if (txtEditProfile->isVisible())
        StoreProfileLine();
}

void frmPatients::txtEditProfile_KeyPress(short& KeyAscii)
{
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    StoreProfileLine();
}

// Going to any control but the grid drops what was typed: the box is hidden and nothing is stored.
void frmPatients::txtEditProfile_LostFocus()
{
    // The grid's focus-in stores first when the focus went there.
    if (!gridProfile->hasFocus())
        txtEditProfile->SetVisible(false);
}

void frmPatients::StoreProfileLine()
{
    FlexGrid& grid = *gridProfile;
    CoolBox& editor = *txtEditProfile;
    const int row = editor.Tag().toInt();
    if (row < 0 || row >= grid.Rows()) {
        editor.SetVisible(false);
        return;
    }
    try {
        const QString text = editor.Text();
        // The order follows the placeholders of the three statements below. The message goes in
        // front of the key for the Update and behind it for the Insert.
        const QVariantList key{txtFields[boxPatientID].Text().trimmed().toLongLong(),
                               grid.TextMatrix(row, colSectionID).toLongLong(),
                               grid.TextMatrix(row, colCounterID).toLongLong()};
        // The row alone does not tell whether a record exists: an entry row usually has none, but
        // its counter may belong to a blank line that the list left out.
        bool exists = false;
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From patientprofiles Where "
                                                            "PatientID = ? And SectionID = ? And CounterID = ?"),
                                             key, dao::dbOpenForwardOnly);
            exists = rs->Fields(0).toLongLong() > 0;
        }
        const long options = gExecOptions | dao::dbFailOnError;
        if (exists)
            gMainDb->Execute(QStringLiteral("Update patientprofiles Set Message = ? Where PatientID = ? And "
                                            "SectionID = ? And CounterID = ?"),
                             QVariantList{text} + key, options);
        else
            gMainDb->Execute(QStringLiteral("Insert Into patientprofiles (PatientID, SectionID, CounterID, "
                                            "Message) Values (?, ?, ?, ?)"),
                             key + QVariantList{text}, options);
        // Reached only when the statement did not throw, so a failed write leaves the old text in
        // the grid.
        grid.SetTextMatrix(row, colText, text);
        // The next row has another section ID, or an empty one if it is a filler. That makes this
        // the section's entry row, now used up, so a fresh one follows: after counter 3 is stored,
        // a row with counter 4 goes in below and becomes the current row.
        const bool lastOfSection = row + 1 >= grid.Rows() ||
                                   grid.TextMatrix(row + 1, colSectionID) != grid.TextMatrix(row, colSectionID);
        if (lastOfSection) {
            grid.AddItem(grid.TextMatrix(row, colSection) + QStringLiteral("\t\t") +
                             grid.TextMatrix(row, colSectionID) + QLatin1Char('\t') +
                             QString::number(key[2].toLongLong() + 1),
                         row + 1);
            grid.SetRow(row + 1);
            grid.SetCol(colText);
        }
    } catch (const AppError& e) {
        ReportError(e, QString());
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
    // Hidden before the grid takes the focus, because gridProfile_GotFocus stores again while the
    // box is visible.
    editor.SetVisible(false);
    grid.setFocus();
}
