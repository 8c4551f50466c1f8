/*
 * Shows rejected lines grouped by code in a small window that the user drags by its surface. The
 * caller passes the finished rows to Fill, which replaces the grid's contents with formatted
 * texts, and then shows the window. Those texts stay fixed until the next Fill, while the code
 * descriptions are looked up in the main database as the mouse moves. The grid's one tooltip
 * carries the result, so Fill and the mouse handler both have to keep it in step with the rows.
 */
#include "claims/history/frmPastClaimsReject.h"

#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <QGuiApplication>
#include <QScreen>

using namespace pastclaims;

namespace {

constexpr int kRejectHeaderHeight = 450;

}  // namespace

frmPastClaimsReject::frmPastClaimsReject(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPastClaimsReject"));
    SetBorderStyle(vbFixedSingle);
    // No control box and no minimise or maximise button.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    DrawTitleBand(this, QStringLiteral("Rejected Claims"));
    SetWidth(5295);
    SetHeight(4890);

    lblNote.setObjectName(QStringLiteral("lblNote"));
    lblNote.setAlignment(Qt::AlignCenter);
    MoveTwips(lblNote, 120, 600, 4935, 255);
    flexReject.Move(360, 960, 4455, 2880);
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdClose.setAutoDefault(false);
    MoveTwips(cmdClose, 3690, 3960, 1125, 345);
    SetCancelButton(&cmdClose);

    connect(&cmdClose, &QPushButton::clicked, this, &frmPastClaimsReject::cmdClose_Click);
    // The signal passes references; the lambda hands on their values, so the handler cannot alter
    // them for the grid.
    connect(&flexReject, &FlexGrid::MouseMove, this,
            [this](short& Button, short& Shift, float& X, float& Y) { flexReject_MouseMove(Button, Shift, X, Y); });
}

frmPastClaimsReject::~frmPastClaimsReject() = default;

void frmPastClaimsReject::Form_Load()
{
    // Subtracting the window's own centre from the screen's gives its top left corner. On a free
    // area of 1920 by 1040 at the origin, a 400 by 300 window has centres (959,519) and (199,149)
    // and moves to (760,370). With no screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ApplyColorScheme(this);
}

void frmPastClaimsReject::Form_Activate()
{
    DrawTitleBand(this, QStringLiteral("Rejected Claims"));
}

void frmPastClaimsReject::Form_MouseDown(short Button, short, float, float)
{
    if (Button == vbLeftButton)
        BeginCaptionDrag();
}

void frmPastClaimsReject::Fill(const std::vector<RejectRow>& rows)
{
    SetupGrid(&flexReject, 3);
    // Cutting to one row removes the rows of an earlier call and leaves the header that the
    // following lines write.
    flexReject.SetRows(1);
    flexReject.SetRowHeight(0, kRejectHeaderHeight);
    const struct {
        const char* header;
        int width;
    } cols[3] = {{"Error Code", 1000}, {"Items", 1000}, {" Fee                  ", 2000}};
    for (int c = 0; c < 3; ++c) {
        flexReject.SetTextMatrix(0, c, QLatin1String(cols[c].header));
        flexReject.SetColWidth(c, cols[c].width);
    }
    flexReject.SetColAlignment(2, flexAlignRightCenter);
    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    for (const RejectRow& r : rows)
        texts.push_back({r.errors, QString::number(r.items), FormatCurrency(r.fee)});
    flexReject.LoadTexts(3, std::move(texts));
    // The old tooltip belonged to a row that may no longer exist, so it is cleared until the mouse
    // moves again.
    flexReject.setToolTip(QString());
}

void frmPastClaimsReject::flexReject_MouseMove(short, short, float X, float Y)
{
    try {
        long col = 0, row = 0;
        GridCellFromPoint(long(X), long(Y), col, row, flexReject);
        // A point outside the rows leaves the tooltip untouched, whereas the header row gets past
        // this test and clears it through the empty description.
        if (row < 0 || row >= flexReject.Rows())
            return;
        QString description;
        // The column only has to be a real one: pointing at the count or the fee also shows the
        // row's code, which is always read from column 0. Each mouse move over a data row runs
        // this query.
        if (row > 0 && col >= 0) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Description From ExplCodes Where ExplCode = ?"),
                                             {ExplanatoryCode(flexReject.TextMatrix(int(row), 0))},
                                             dao::dbOpenForwardOnly);
            if (!rs->EOF_())
                description = FieldText(rs->Fields(0));
        }
        flexReject.setToolTip(description);
    } catch (const AppError&) {
        // The tooltip keeps its text.
    } catch (const std::exception&) {
    }
}

void frmPastClaimsReject::cmdClose_Click()
{
    UnloadForm<frmPastClaimsReject>();
}
