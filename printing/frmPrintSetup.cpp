/*
 * Shows the print layout of each report, lets the user change its columns and style, and prints a
 * sample page or saves the result. The window works directly on the shared ReportLayouts rows, so
 * an edit takes effect in memory at once and bChanged only marks it as unsaved. lReportID, which
 * is also the index in the report list, selects what LoadReport shows, what cmdFont_Click changes
 * and what SaveReport writes; 0 stands for the default style, which SaveReport puts in the gPrint
 * globals. Changing reports or closing goes through AskSaveChanges first.
 */
#include "printing/frmPrintSetup.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"
#include "platform/printer/Printer.h"
#include "printing/PdfPrinter.h"
#include "printing/PrintHelpers.h"
#include "printing/frmPrintStyle.h"
#include "printing/modPrint.h"
#include "printing/modReports.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QWindow>

namespace {

constexpr int kWidth = 7365, kHeight = 5370;
constexpr int kCornerTwips = 300;
constexpr int kGridCols = 7;
// LoadReport joins the cells of a row with TABs in this same order, so a column added or moved
// here has to be changed there too.
constexpr int kColNumber = 0, kColRepID = 1, kColName = 2, kColHeader = 3, kColPrint = 4, kColWidth = 5, kColAlign = 6;
// Headers and widths take a 100-character column; the dialog keeps them shorter.
constexpr int kMaxHeaderLength = 29;
constexpr int kMaxWidthLength = 4;

// The first entry of the report list, index 0, which stands for no report at all.
const QString kDefaultEntry = QStringLiteral("Default Print Settings");

// EditCell reads the alignment back from the first letter of these words, so they have to keep
// different first letters. An unknown code gives an empty text.
QString AlignText(long align)
{
    switch (align) {
    case 0: return QStringLiteral("Left");
    case 1: return QStringLiteral("Right");
    case 2: return QStringLiteral("Center");
    default: return QString();
    }
}

// An input-box answer without the TABs and line breaks a paste can bring:
// they would shift the grid's cells and go into the table as they are.
QString WithoutControlCharacters(const QString& text)
{
    // Control characters are dropped, not replaced: "Pat", a TAB and "ient" become "Patient".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            out += c;
    return out;
}

// A decimal number with the user's decimal separator and no grouping.
QString RegionalNumber(double value)
{
    // Fifteen significant digits show 1.2 as "1.2" or "1,2", without the tail of its binary value.
    // A decimal comma does no harm in a style string, whose parts are separated by semicolons.
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    return regional.toString(value, 'g', 15);
}

// The date and time as the user's short date and long time show them.
QString GeneralDateTime(const QDateTime& when)
{
    return FormatShortDate(when.date()) + QLatin1Char(' ') + FormatLongTime(when.time());
}

}  // namespace

frmPrintSetup::frmPrintSetup(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPrintSetup"));
    SetBorderStyle(vbBSNone);
    SetDragByBody(false);   // the corner resizes; Form_MouseDown decides
    DrawTitleBand(this, QStringLiteral("Print Setup"));
    Move(0, 0, kWidth, kHeight);

    MoveTwips(lblReports, 180, 675, 1275, 255);
    lblReports.setBuddy(lstReports.textBox());
    lstReports.Move(1500, 630, 3255, 315);
    lstReports.SetHasDropDown(true);
    lstReports.SetHasPullDown(true);
    lstReports.SetLocked(true);

    MoveTwips(lblStyle, 180, 1065, 1275, 255);
    lblStyle.setBuddy(txtStyle.textBox());
    txtStyle.Move(1500, 1020, 4335, 315);
    txtStyle.SetLocked(true);
    MoveTwips(cmdFont, 5940, 1005, 1245, 345);

    MoveTwips(lblBorder, 180, 1485, 7005, 3210);
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    // The grid is placed 15 twips inside this frame on each side (7005 - 6975 = 2 x 15), so the
    // frame shows as its border. The filled background is what remains visible when LoadReport
    // hides the grid.
    lblBorder.setAutoFillBackground(true);
    grid.Move(195, 1500, 6975, 3180);

    MoveTwips(cmdPrintSetup, 180, 4830, 1500, 375);
    MoveTwips(cmdTest, 1800, 4830, 1335, 375);
    MoveTwips(cmdSave, 4650, 4830, 1200, 375);
    MoveTwips(cmdClose, 5985, 4830, 1200, 375);
    // In a dialog, a push button with autoDefault on can become the button that Enter presses;
    // here Enter must not start a print or a save by accident.
    for (QPushButton* b : {&cmdFont, &cmdPrintSetup, &cmdTest, &cmdSave, &cmdClose})
        b->setAutoDefault(false);
    SetCancelButton(&cmdClose);

    connect(&lstReports, &CoolBox::ListSelect, this, &frmPrintSetup::lstReports_ListSelect);
    connect(&cmdFont, &QPushButton::clicked, this, &frmPrintSetup::cmdFont_Click);
    connect(&cmdPrintSetup, &QPushButton::clicked, this, &frmPrintSetup::cmdPrintSetup_Click);
    connect(&cmdTest, &QPushButton::clicked, this, &frmPrintSetup::cmdTest_Click);
    connect(&cmdSave, &QPushButton::clicked, this, &frmPrintSetup::cmdSave_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPrintSetup::cmdClose_Click);
    connect(&grid, &FlexGrid::MouseDown, this, &frmPrintSetup::grid_MouseDown);
    connect(&grid, &FlexGrid::SelChange, this, &frmPrintSetup::grid_SelChange);
    connect(&grid, &FlexGrid::DblClick, this, &frmPrintSetup::grid_DblClick);
}

void frmPrintSetup::Form_Load()
{
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - kWidth) / 2,
             (PixelsToTwips(screen->geometry().height()) - kHeight) / 2, kWidth, kHeight);

    LoadReportHeaders();

    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, VbColorToQColor(vbButtonFace));
    setPalette(face);

    SetupGrid(&grid, kGridCols);
    // These two columns get no width. They carry the row's index in ReportLayouts, by which
    // EditCell finds the record, and its RepID.
    SetGridColumn(&grid, kColNumber, QString(), 0, flexAlignLeftCenter);
    SetGridColumn(&grid, kColRepID, QString(), 0, flexAlignLeftCenter);
    grid.SetColWidth(kColNumber, 0);
    grid.SetColWidth(kColRepID, 0);
    SetGridColumn(&grid, kColName, QStringLiteral("Column Name"), 2400, flexAlignLeftCenter);
    SetGridColumn(&grid, kColHeader, QStringLiteral("Column Header"), 1500, flexAlignLeftCenter);
    SetGridColumn(&grid, kColPrint, QStringLiteral("Print?"), 600, flexAlignCenterCenter);
    SetGridColumn(&grid, kColWidth, QStringLiteral("Width"), 900, flexAlignLeftCenter);
    // The rest of the grid, less its vertical scroll bar.
    const int rest = grid.Width() - 2400 - 1500 - 600 - 900 - 300;
    // With a grid 6975 twips wide, 1275 are left for this column; the lower bound of 300 keeps it
    // from vanishing in a narrower grid.
    SetGridColumn(&grid, kColAlign, QStringLiteral("Alignment"), std::max(300, rest), flexAlignLeftCenter);
    grid.SetRowHeight(0, 405);
    grid.SetRowHeightMin(270);
    FormatGridHeader(&grid, false);

    lstReports.SetBackColor(gFieldColor);
    lstReports.SetBackColorFocus(gFocusColor);
    lstReports.SetBackColorDropdown(gFocusColor);
    if (!gDropDownPicture.isNull())
        lstReports.SetPicture(QPixmap::fromImage(gDropDownPicture));
    txtStyle.SetBackColor(gFieldColor);
    txtStyle.SetBackColorFocus(gFocusColor);
    QPalette field = lblBorder.palette();
    field.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    lblBorder.setPalette(field);

    const QChar sep(u';');
    // A style string is font name, font size, header font size, colour, line height and skipped
    // header lines, joined by semicolons, as in "Arial;10;12;0;1.2;0". DescribeStyle and
    // SaveReport take the parts by position, so the order has to stay the same in all three
    // places.
    sDefStyle = gPrintFontName + sep + QString::number(gPrintFontSize) + sep + QString::number(gPrintHeaderFontSize)
                + sep + QString::number(gPrintColor) + sep + RegionalNumber(gPrintLineHeight) + sep
                + QString::number(gPrintSkipHeaderLines);
    lstReports.SetListIndex(0);
    lReportID = 0;
    LoadReport();
}

void frmPrintSetup::Form_Activate()
{
    // Coming back to the window shows the layouts as they are now; it is no
    // save, so unsaved changes keep their mark (an input box or the style
    // dialog deactivates the window in the middle of an edit), and the
    // selected row stays where it was.
    const bool changed = bChanged;
    // Read before LoadReport, which selects row 1 again and clears bChanged.
    const int row = grid.Row();
    LoadReport();
    bChanged = changed;
    // The old row is selected again only if it still exists and has an index in its hidden first
    // column; the blank filler row has none.
    if (lReportID != 0 && row >= 1 && row < grid.Rows() && !grid.TextMatrix(row, kColNumber).isEmpty()) {
        grid.SetRow(row);
        grid.SetCol(0);
        grid.SetRowSel(row);
        grid.SetColSel(grid.Cols() - 1);
    }
}

void frmPrintSetup::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    // The window has no frame of its own, so its outline is drawn here. A one-pixel pen draws the
    // right and bottom edges just past the given rectangle, hence the -1 to keep them inside the
    // window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmPrintSetup::Form_MouseDown(short Button, short Shift, float X, float Y)
{
    Q_UNUSED(Shift);
    if (Button != 1)
        return;
    // At an inner size of 7365 by 5370 twips the resize corner starts at X 7065 and Y 5070. A
    // press there never turns into a move, even when there is no window handle to resize.
    const bool inCorner = X >= ScaleWidth() - kCornerTwips && Y >= ScaleHeight() - kCornerTwips;
    if (inCorner) {
        if (QWindow* handle = windowHandle())
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        return;
    }
    BeginCaptionDrag();
}

void frmPrintSetup::LoadReportHeaders()
{
    lstReports.Clear();
    lstReports.AddItem(kDefaultEntry);
    // ReportLayouts is read from index 1. Rows with Position 0 head a report, and their place in
    // the list is later used as the ReportID, so they have to come in the order of ReportIDs 1, 2,
    // 3 and so on, without a gap.
    for (long i = 1; i <= ReportLayoutCount; ++i) {
        const ReportLayoutRow& row = ReportLayouts[size_t(i)];
        if (row.Position == 0)
            lstReports.AddItem(row.FieldName);
    }
}

void frmPrintSetup::LoadReport()
{
    // Stays hidden for the default entry, which has no columns, and for a report without column
    // rows.
    grid.SetVisible(false);
    if (lReportID == 0) {
        sCurStyle = sDefStyle;
        txtStyle.SetText(DescribeStyle(sDefStyle));
    } else {
        grid.SetRedraw(false);
        // Cuts the grid to its header and one blank row. The report's rows are appended below that
        // row, which is removed once at least one has been added: five columns make 7 rows, then
        // 6.
        grid.SetRows(2);
        for (int c = 0; c < grid.Cols(); ++c)
            grid.SetTextMatrix(1, c, QString());
        int added = 0;
        const QChar tab(u'\t');
        for (long i = 1; i <= ReportLayoutCount; ++i) {
            const ReportLayoutRow& row = ReportLayouts[size_t(i)];
            if (row.ReportID != lReportID)
                continue;
            // A row with a Position is a column of the report. In the row with Position 0,
            // FieldHeader holds the report's own style string instead of a heading, and an empty
            // one means that the report follows the default style.
            if (row.Position != 0) {
                grid.AddItem(QString::number(i) + tab + QString::number(row.RepID) + tab + row.FieldName + tab
                             + row.FieldHeader + tab + (row.FieldPrinted ? QStringLiteral("YES") : QStringLiteral("no"))
                             + tab + QString::number(row.FieldWidth) + tab + AlignText(row.FieldAlign));
                ++added;
            } else if (!row.FieldHeader.isEmpty()) {
                sCurStyle = row.FieldHeader;
                txtStyle.SetText(DescribeStyle(row.FieldHeader));
            } else {
                sCurStyle = sDefStyle;
                txtStyle.SetText(QStringLiteral("(Use Default Print Settings)"));
            }
        }
        if (added > 0) {
            grid.RemoveItem(1);
            grid.SetRow(1);
            grid.SetCol(0);
            grid.SetRowSel(1);
            grid.SetColSel(grid.Cols() - 1);
            grid.SetVisible(true);
        }
        grid.SetRedraw(true);
    }
    DoEvents();
    // Every load ends as unchanged, so a caller that reloads in the middle of an edit has to keep
    // the mark itself, as Form_Activate does.
    bChanged = false;
}

QString frmPrintSetup::DescribeStyle(const QString& style)
{
    // split returns at least one part, so parts[0] exists even for an empty style; the other parts
    // are used only when present. Colour 0, line height 1.2 and a skip of 0 are left out as
    // ordinary, and the header size is not shown. "Arial;10;12;0;1.5;2" becomes "Arial, 10 (Line
    // height 1.5) (Skip 2)".
    const QStringList parts = style.split(u';');
    const int n = int(parts.size());
    QString text = parts[0];
    if (n >= 2)
        text += QStringLiteral(", ") + parts[1];
    if (n >= 4) {
        if (const auto color = ParseNumber(parts[3]); color && *color != 0)
            text += QStringLiteral(", ") + ColorName(long(RoundHalfEven(*color)));
    }
    if (n >= 5) {
        if (const auto lineHeight = ParseNumber(parts[4]); lineHeight && *lineHeight != 1.2)
            text += QStringLiteral(" (Line height ") + parts[4] + QLatin1Char(')');
    }
    if (n >= 6) {
        if (const auto skip = ParseNumber(parts[5]); skip && *skip > 0)
            text += QStringLiteral(" (Skip ") + parts[5] + QLatin1Char(')');
    }
    return text;
}

void frmPrintSetup::lstReports_ListSelect()
{
    // Set while the index is put back below, so that this change of selection does not ask about
    // saving a second time.
    if (m_selectingReport)
        return;
    const int chosen = lstReports.ListIndex();
    if (chosen < 0 || chosen == lReportID)
        return;
    // The question comes before lReportID changes, because SaveReport writes the report that
    // lReportID names.
    if (AskSaveChanges()) {
        lReportID = chosen;
        LoadReport();
        return;
    }
    // The loaded report stays; so does the list, so that it names what the grid shows.
    m_selectingReport = true;
    lstReports.SetListIndex(int(lReportID));
    m_selectingReport = false;
}

// --- the grid -----------------------------------------------------------------------------

void frmPrintSetup::grid_MouseDown(short& Button, short& Shift, float& X, float& Y)
{
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    // The cell is remembered here because the double-click brings no position, and the grid's own
    // current column is no help: grid_SelChange puts it back to 0.
    GridCellFromPoint(long(X), long(Y), lClickCol, lClickRow, grid);
}

void frmPrintSetup::grid_SelChange()
{
    // Whole rows only: a selection reaching into another row moves to that row.
    if (m_fixingSelection)
        return;
    if (grid.RowSel() == grid.Row() && grid.Col() == 0 && grid.ColSel() == grid.Cols() - 1)
        return;
    // The setters below can raise SelChange again, and the flag keeps the handler from running
    // inside itself. A drag from row 2 to row 5 ends with row 5 alone selected.
    m_fixingSelection = true;
    const int row = grid.RowSel();
    grid.SetRow(row);
    grid.SetCol(0);
    grid.SetRowSel(row);
    grid.SetColSel(grid.Cols() - 1);
    m_fixingSelection = false;
}

void frmPrintSetup::grid_DblClick() { EditCell(lClickRow, lClickCol); }

void frmPrintSetup::EditCell(long row, long col)
{
    // Only the header, print, width and alignment columns can be edited; the heading row, the
    // hidden columns and the column name cannot.
    if (row < 1 || row >= grid.Rows() || col <= kColName || col >= grid.Cols())
        return;
    bool numbered = false;
    // The grid shows one report's rows, so a grid row number is not an index in ReportLayouts; the
    // hidden cell supplies that. The blank filler row fails the conversion and is ignored.
    const long index = grid.TextMatrix(int(row), kColNumber).toLong(&numbered);
    if (!numbered || index < 1 || index > ReportLayoutCount)
        return;
    // A reference into the shared layouts: what is assigned below is seen by the next test page
    // even before it is saved.
    ReportLayoutRow& record = ReportLayouts[size_t(index)];
    const int r = int(row);
    switch (col) {
    case kColHeader: {
        bool cancelled = false;
        const QString answer = WithoutControlCharacters(InputBox(QStringLiteral("Enter new column header"),
                                                                 QStringLiteral("Header"),
                                                                 grid.TextMatrix(r, kColHeader), &cancelled));
        // Cancel keeps the header; an empty answer given with OK empties it.
        if (cancelled || answer.size() > kMaxHeaderLength)
            return;
        grid.SetTextMatrix(r, kColHeader, answer);
        record.FieldHeader = answer;
        break;
    }
    case kColPrint:
        // Anything other than "no" counts as printed, so the two texts have to match those that
        // LoadReport writes.
        if (grid.TextMatrix(r, kColPrint) != QStringLiteral("no")) {
            grid.SetTextMatrix(r, kColPrint, QStringLiteral("no"));
            record.FieldPrinted = false;
        } else {
            grid.SetTextMatrix(r, kColPrint, QStringLiteral("YES"));
            record.FieldPrinted = true;
        }
        break;
    case kColWidth: {
        const QString answer = WithoutControlCharacters(
            InputBox(QStringLiteral("Enter new column width"), QStringLiteral("Width"), grid.TextMatrix(r, kColWidth)));
        // At most four digits, so 9999 is the largest width and toLong cannot overflow. "1250" is
        // taken; "12.5" and "12500" are refused without a message and the old width stays.
        if (answer.size() > kMaxWidthLength || !IsAllDigits(answer))
            return;
        record.FieldWidth = answer.toLong();
        grid.SetTextMatrix(r, kColWidth, answer);
        break;
    }
    case kColAlign: {
        // Each double-click moves on one step: Left (0) to Right (1), Right to Center (2), and
        // Center, or an empty cell, to Left.
        const QString first = grid.TextMatrix(r, kColAlign).left(1);
        long align = 0;
        if (first == QLatin1String("L"))
            align = 1;
        else if (first == QLatin1String("R"))
            align = 2;
        record.FieldAlign = align;
        grid.SetTextMatrix(r, kColAlign, AlignText(align));
        break;
    }
    default:
        return;
    }
    // Cancelled and refused answers have returned before this point, so the mark means that a
    // value was accepted.
    bChanged = true;
}

// --- style and printer ------------------------------------------------------------------------

void frmPrintSetup::cmdFont_Click()
{
    frmPrintStyle& dialog = FormInstance<frmPrintStyle>();
    dialog.InitSettings(sCurStyle.isEmpty() ? sDefStyle : sCurStyle);
    // Centred over this window.
    dialog.Move(Left() + (Width() - dialog.Width()) / 2, Top() + (Height() - dialog.Height()) / 2);
    dialog.Show(vbModal, this);
    // The answer and the style are read while the dialog is still loaded; UnloadForm comes last
    // for that reason.
    if (dialog.iAnswer == 1) {
        const QString style = dialog.sStyle;
        sCurStyle = style;
        txtStyle.SetText(DescribeStyle(style));
        // The style is also stored where LoadReport looks for it, in the report's header row or in
        // sDefStyle. Kept only in sCurStyle, it would be lost at the next activation, which
        // reloads the report.
        if (lReportID != 0) {
            for (long i = 1; i <= ReportLayoutCount; ++i) {
                ReportLayoutRow& row = ReportLayouts[size_t(i)];
                if (row.ReportID == lReportID && row.Position == 0)
                    row.FieldHeader = style;
            }
        } else {
            sDefStyle = style;
        }
        bChanged = true;
    }
    UnloadForm<frmPrintStyle>();
}

void frmPrintSetup::cmdPrintSetup_Click()
{
    // Cancelling, or a printer that cannot be opened, leaves the choice as it was.
    try {
        // The dialog starts from the printer chosen here before, or from the current printer when
        // there is none.
        const QString current = PrinterSetupDC ? PrinterSetupDC->deviceName() : Printer().DeviceName();
        const std::optional<QString> chosen = Dialogs().choosePrinter(PrinterDeviceNames(), current);
        if (!chosen)
            return;
        PrinterDCHandle dc = CreatePrinterDC(*chosen);
        if (!dc)
            return;
        // Where its files go is the PDF printer's page setup; a cancelled
        // choice keeps the folder.
        if (IsPdfPrinter(dc->deviceName()))
            ChoosePdfPrinterFolder();
        // Replaced only once the new printer has been opened. The choice is not part of a report,
        // so bChanged is not touched.
        PrinterSetupDC = dc;
    } catch (const std::exception&) {
    }
}

// --- test page --------------------------------------------------------------------------------

QString frmPrintSetup::SampleRow() const
{
    QStringList cells;
    const long year = Today().year();
    for (long i = 1; i <= ReportLayoutCount; ++i) {
        const ReportLayoutRow& row = ReportLayouts[size_t(i)];
        // One cell for each printed column, in the order of ReportLayouts. The header row has
        // Position 0 and is passed over, so with the default entry selected the sample row is
        // empty.
        if (row.ReportID != lReportID || row.Position <= 0 || !row.FieldPrinted)
            continue;
        switch (row.FieldType) {
        case 0: {
            long length = row.FieldLen;
            cells << RandomWord(length).toUpper();
            break;
        }
        case 1: cells << RandomDigits(row.FieldLen); break;
        case 2: cells << RandomLettersDigits(row.FieldLen); break;
        case 3:
            // This option chooses between "Last, First" and "First Last".
            if (gOptions[2])
                cells << RandomLastName() + QStringLiteral(", ") + RandomFirstName();
            else
                cells << RandomFirstName() + QLatin1Char(' ') + RandomLastName();
            break;
        case 4: cells << QString::number(RandomInt(50000)); break;
        // Dividing by 7 gives amounts with cents in most cases, as 1000 / 7 = 142.857..., so the
        // column is tested with more than round numbers.
        case 5: cells << FormatCurrency(Currency(int(RandomInt(2000))) / 7); break;
        case 6: cells << FormatShortDate(RandomDate(year, year)); break;
        // An unknown type still adds an empty cell; without it the cells that follow would move
        // one column to the left.
        default: cells << QString(); break;
        }
    }
    return cells.join(u'\t');
}

void frmPrintSetup::cmdTest_Click()
{
    Hide();
    ShowProgress(0, 12, QStringLiteral("Please Wait..."));
    try {
        // The print routines share the Prn globals, so the printer, the repeated header and the
        // page numbers are set before BeginPrint. The columns and the style follow before the
        // first row is printed.
        PrnDC = PrinterSetupDC;
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        BeginPrint(QString());
        ApplyPrintSettings();
        AddReportColumns(lReportID);
        ApplyReportStyle(lReportID);
        PrnTitle = QStringLiteral("Corvantile Sample ") + lstReports.Text();
        for (int i = 0; i < 10; ++i) {
            PrintRow(SampleRow());
            FormInstance<frmWorking>().StepOne();
        }
        PrintRule(PrnRuleHeight);
        PrintText(QStringLiteral("This is for demo/testing purposes only, used to check the print layout."), 0, 0);
        PrintText(QStringLiteral("Printing finished ") + GeneralDateTime(Now()), 0, 0);
        EndPrint();
    } catch (const AppError& e) {
        // Only a document that was started needs ending; an error before that leaves nothing to
        // close.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("cmdTest_Click"));
    } catch (const std::exception& e) {
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("cmdTest_Click"));
    }
    // Both handlers run on to this point, so the progress window goes and this window comes back
    // after an error too.
    UnloadForm<frmWorking>();
    Show(vbModal);
}

// --- saving -----------------------------------------------------------------------------------

bool frmPrintSetup::ReportsTableExists()
{
    try {
        if (!gMainDb)
            return false;
        // Being able to run the query is the whole test and its result is not read, so an empty
        // table counts as present. Any failure, whatever its cause, counts as a missing table.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Min(RepID) From reports"), dao::dbOpenForwardOnly);
        rs->Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void frmPrintSetup::CreateReportsTable()
{
    gMainDb->Execute(ReportsTableDdl());
}

void frmPrintSetup::InsertAllReportRows()
{
    // All rows or none, so that a failure leaves no half-written table behind.
    dao::BeginTransImmediate(*gMainDb);
    try {
        for (long i = 1; i <= ReportLayoutCount; ++i) {
            const ReportLayoutRow& row = ReportLayouts[size_t(i)];
            QString columns = QStringLiteral("RepID,ReportID,Position");
            QString values = QString::number(row.RepID) + QLatin1Char(',') + QString::number(row.ReportID)
                             + QLatin1Char(',') + QString::number(row.Position);
            // Each helper extends the column list and the value list together, so the two stay in
            // step. An empty text is left out of both, while numbers and True or False go in
            // without quotes.
            auto addText = [&](const char* name, const QString& text) {
                if (text.isEmpty())
                    return;
                columns += QLatin1Char(',') + QLatin1String(name);
                values += QStringLiteral(",'") + QuoteSql(text) + QLatin1Char('\'');
            };
            auto addRaw = [&](const char* name, const QString& value) {
                columns += QLatin1Char(',') + QLatin1String(name);
                values += QLatin1Char(',') + value;
            };
            addText("FieldName", row.FieldName);
            addText("FieldHeader", row.FieldHeader);
            addRaw("FieldWidth", QString::number(row.FieldWidth));
            addRaw("FieldAlign", QString::number(row.FieldAlign));
            addRaw("FieldPrinted", row.FieldPrinted ? QStringLiteral("True") : QStringLiteral("False"));
            addRaw("FieldType", QString::number(row.FieldType));
            addRaw("FieldLen", QString::number(row.FieldLen));
            gMainDb->Execute(QStringLiteral("Insert Into Reports (") + columns + QStringLiteral(") Values(") + values
                                 + QLatin1Char(')'),
                             gExecOptions);
        }
        gMainDb->CommitTrans();
    } catch (const AppError& e) {
        gMainDb->Rollback();
        ReportError(e);
    } catch (const std::exception& e) {
        gMainDb->Rollback();
        ReportError(e);
    }
}

bool frmPrintSetup::SaveReport()
{
    bool inTransaction = false;
    try {
        // The default style goes into the gPrint globals only: this branch needs no database and
        // shows no message.
        if (lReportID == 0) {
            const QStringList parts = sDefStyle.split(u';');
            const int n = int(parts.size());
            // Every part is converted before any global changes.
            const QString fontName = parts[0];
            // A style with fewer than six parts leaves the missing settings as they are:
            // "Arial;10" changes only the font name and the font size.
            const long fontSize = n >= 2 ? NullToLong(parts[1]) : gPrintFontSize;
            const long headerSize = n >= 3 ? NullToLong(parts[2]) : gPrintHeaderFontSize;
            const long color = n >= 4 ? NullToLong(parts[3]) : gPrintColor;
            const double lineHeight = n >= 5 ? NullToDouble(parts[4]) : gPrintLineHeight;
            const long skip = n >= 6 ? NullToLong(parts[5]) : gPrintSkipHeaderLines;
            gPrintFontName = fontName;
            gPrintFontSize = fontSize;
            gPrintHeaderFontSize = headerSize;
            gPrintColor = color;
            gPrintLineHeight = lineHeight;
            gPrintSkipHeaderLines = skip;
            bChanged = false;
            return true;
        }
        // Raised inside the try, so the handler below reports it and the caller gets false.
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("SaveReport"));
        // Without a table, the rows of all reports are written first; the chosen report is then
        // replaced below as in any other save.
        if (!ReportsTableExists()) {
            CreateReportsTable();
            InsertAllReportRows();
        }
        // A report's rows are deleted and written again together: a row whose
        // insert fails must not end up deleted.
        dao::BeginTransImmediate(*gMainDb);
        // Tells the handler below that there is a transaction to undo; it is cleared again right
        // after the commit.
        inTransaction = true;
        for (long i = 1; i <= ReportLayoutCount; ++i) {
            const ReportLayoutRow& row = ReportLayouts[size_t(i)];
            if (row.ReportID != lReportID)
                continue;
            // Deleted by RepID just before the same row is inserted. A row that the table does not
            // hold yet simply matches nothing.
            gMainDb->Execute(QStringLiteral("Delete From reports Where RepID=") + QString::number(row.RepID),
                             gExecOptions);
            SqlBeginInsert(QStringLiteral("Reports"));
            SqlAddValue(QStringLiteral("RepID"), QString::number(row.RepID), true);
            SqlAddValue(QStringLiteral("ReportID"), QString::number(row.ReportID), true);
            SqlAddValue(QStringLiteral("Position"), QString::number(row.Position), true);
            SqlAddValue(QStringLiteral("FieldName"), QuoteSql(row.FieldName));
            SqlAddValue(QStringLiteral("FieldHeader"), QuoteSql(row.FieldHeader));
            // A header row stores no width or alignment, and is never printed as a column.
            SqlAddValue(QStringLiteral("FieldPrinted"),
                        row.Position != 0 && row.FieldPrinted ? QStringLiteral("True") : QStringLiteral("False"), true);
            if (row.Position != 0) {
                SqlAddValue(QStringLiteral("FieldWidth"), QString::number(row.FieldWidth), true);
                SqlAddValue(QStringLiteral("FieldAlign"), QString::number(row.FieldAlign), true);
            }
            SqlAddValue(QStringLiteral("FieldType"), QString::number(row.FieldType), true);
            SqlAddValue(QStringLiteral("FieldLen"), QString::number(row.FieldLen), true);
            // bChanged stays set on this path, so the edits still count as unsaved and the user is
            // asked about them again.
            if (!SqlExecuteInsert()) {
                // The statement builder has shown the error with the statement.
                gMainDb->Rollback();
                return false;
            }
        }
        gMainDb->CommitTrans();
        inTransaction = false;
    } catch (const std::exception& e) {
        // A rollback that fails is ignored, so that the error reported is the one that stopped the
        // save.
        if (inTransaction && gMainDb && gMainDb->InTransaction()) {
            try {
                gMainDb->Rollback();
            } catch (const std::exception&) {
            }
        }
        // The handler catches the base class, so the cast is needed to pass an AppError to
        // ReportError as its own type.
        if (const auto* appError = dynamic_cast<const AppError*>(&e))
            ReportError(*appError);
        else
            ReportError(e);
        return false;
    }
    bChanged = false;
    MsgBox(QStringLiteral("Report saved."), vbInformation, QStringLiteral("Done"));
    return true;
}

bool frmPrintSetup::AskSaveChanges()
{
    // True means that the caller may go on to another report or close. Cancel and a failed save
    // both give false, and the callers then leave everything in place.
    if (!bChanged)
        return true;
    switch (MsgBox(QStringLiteral("Report changed. Save?"), vbYesNoCancel | vbQuestion, QStringLiteral("Save changes?"))) {
    case vbYes:
        // A save that failed keeps the window on the changes, so they are not lost unnoticed.
        return SaveReport();
    case vbNo:
        // The edits are already in ReportLayouts, so declining to save has to load the layouts
        // again to drop them.
        LoadReportLayouts();
        bChanged = false;
        return true;
    default:
        return false;
    }
}

void frmPrintSetup::cmdSave_Click() { SaveReport(); }

void frmPrintSetup::cmdClose_Click()
{
    // The window is hidden, not unloaded, and only when there is nothing left to save or the
    // question was settled.
    if (AskSaveChanges())
        Hide();
}
