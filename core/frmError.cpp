/*
 * Lays out the error dialog in twips and fits its height to the message it is given. The
 * constructor places the controls for the collapsed state. SetMessage measures the text and keeps
 * the extra height in m_grown, which CollapsedHeight and ExpandedHeight add to the two fixed
 * heights. Opening the details sets m_expanded; from then on a new message changes the height and
 * leaves the position alone. The details button starts disabled, so a caller with details to show
 * has to enable it.
 */
#include "core/frmError.h"

#include "core/controls/VbColor.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int kDescTop = 480, kDescHeight = 855, kDetailsTop = 1560;
}

frmError::frmError(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmError"));
    SetBorderStyle(vbFixedDialog);
    SetCaption(QStringLiteral("Corvantile"));
    Move(0, 0, 5970, kCollapsedHeight);

    MoveTwips(Image1, 165, 165, 480, 480);
    const int iconPx = TwipsToPixels(480);
    Image1.setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(iconPx, iconPx));

    MoveTwips(lblTitle, 795, 165, 3300, 255);
    lblTitle.setText(QStringLiteral("The following error occurred:"));

    MoveTwips(lblDesc, 795, kDescTop, 3615, kDescHeight);
    lblDesc.setWordWrap(true);
    lblDesc.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDesc.setTextFormat(Qt::PlainText);  // error texts are never markup

    MoveTwips(cmdClose, 4680, 165, 1125, 345);
    cmdClose.setText(QStringLiteral("&Close"));
    cmdClose.setDefault(true);
    SetDefaultButton(&cmdClose);

    MoveTwips(cmdDebug, 4680, 600, 1125, 345);
    cmdDebug.setText(QStringLiteral("Debug"));
    cmdDebug.setEnabled(false);

    MoveTwips(cmdDetails, 4680, 1005, 1125, 345);
    cmdDetails.setText(QStringLiteral("&Details>>"));
    cmdDetails.setEnabled(false);

    MoveTwips(txtDetails, 120, kDetailsTop, 5655, 1990);
    txtDetails.setReadOnly(true);
    txtDetails.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Fixedsys"), 9);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    txtDetails.setFont(fixed);
    QPalette palette = txtDetails.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(vbButtonFace));
    txtDetails.setPalette(palette);

    connect(&cmdClose, &QPushButton::clicked, this, &frmError::cmdClose_Click);
    connect(&cmdDetails, &QPushButton::clicked, this, &frmError::cmdDetails_Click);
}

void frmError::Form_Load()
{
    centreVertically();
}

void frmError::centreVertically()
{
    int top = 0, left = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Half of the free height goes above the dialog: a screen of 16200 twips and a height of
        // 1860 give a top of 7170. A dialog taller than the screen starts at 0, so that its upper
        // edge stays visible.
        top = std::max(0, (PixelsToTwips(screen->geometry().height()) - CollapsedHeight()) / 2);
        left = (PixelsToTwips(screen->geometry().width()) - 5970) / 2;
    }
    Move(left, top, 5970, CollapsedHeight());
}

void frmError::SetMessage(const QString& message)
{
    lblDesc.setText(message);
    // A longer message (a path, a statement) would lose its end and its number.
    const int needed = PixelsToTwips(lblDesc.heightForWidth(lblDesc.width()));
    // A message that needs 1300 twips gives 1300 - 855 = 445; one that fits gives 0, so the label
    // does not shrink below its first height.
    int grown = std::max(0, needed - kDescHeight);
    // The limit is taken from the expanded height even while the dialog is collapsed, so that
    // opening the details later still fits the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        grown = std::min(grown, std::max(0, PixelsToTwips(screen->availableGeometry().height()) - kExpandedHeight));
    m_grown = grown;
    MoveTwips(lblDesc, 795, kDescTop, 3615, kDescHeight + grown);
    MoveTwips(txtDetails, 120, kDetailsTop + grown, 5655, 1990);
    if (m_expanded)
        SetHeight(ExpandedHeight());
    else
        centreVertically();
}

void frmError::cmdClose_Click()
{
    Hide();
}

void frmError::cmdDetails_Click()
{
    // One way only: the dialog is not collapsed again.
    cmdDetails.setEnabled(false);
    m_expanded = true;
    SetHeight(ExpandedHeight());
    cmdClose.setFocus();
}
