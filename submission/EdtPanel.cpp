/*
 * Builds the panel as a stack of flat labels that serve as coloured frames, with the text labels
 * and the host's message box laid over them. The constructor makes the parts once and leaves the
 * panel hidden; Place gives them their sizes, ApplyColors their colours, and ShowMessageArea
 * switches the lower part as one. The window that owns the panel decides when it is shown.
 */
#include "submission/EdtPanel.h"

#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"

#include <QFontDatabase>

EdtPanel::EdtPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraEDT"));
    setAutoFillBackground(true);
    // Children created later lie above earlier ones, so the outer border must come first and the
    // message box last, or a filled label would cover the text.
    lblEDTBorder = new QLabel(this);
    lblEDTBorder->setObjectName(QStringLiteral("lblEDTBorder"));
    lblEDTBorder->setAutoFillBackground(true);
    lblFraBorder = new QLabel(this);
    lblFraBorder->setObjectName(QStringLiteral("lblFraBorder"));
    lblFraBorder->setAutoFillBackground(true);
    lblInProgress = new QLabel(QStringLiteral("EDT Submission is in progress..."), this);
    QFont bold = lblInProgress->font();
    bold.setBold(true);
    lblInProgress->setFont(bold);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblMessageBorder = new QLabel(this);
    lblMessageBorder->setObjectName(QStringLiteral("lblMessageBorder"));
    lblMessageBorder->setAutoFillBackground(true);
    lblMessageBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblMessage = new QLabel(QStringLiteral("Message from OHIP:"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAutoFillBackground(true);
    txtMessage = new QPlainTextEdit(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setReadOnly(true);
    // The host draws its screen in columns: keep them.
    txtMessage->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hide();
}

void EdtPanel::Place(int left, int top, int width, int height)
{
    // Each part is placed relative to the panel, not to the label under it. With width 6000, inner
    // is 5760: the outer border spans 120 to 5880 and the next label 180 to 5820, leaving a rim of
    // 60 twips in the focus colour. The message box has room only when height exceeds 2100.
    MoveTwips(this, left, top, width, height);
    const int inner = width - 240;
    MoveTwips(lblEDTBorder, 120, 120, inner, height - 240);
    MoveTwips(lblFraBorder, 180, 180, inner - 120, height - 360);
    MoveTwips(lblInProgress, 360, 360, inner - 480, 255);
    MoveTwips(lblProgress, 360, 780, inner - 480, 255);
    MoveTwips(lblMessageBorder, 360, 1260, inner - 480, height - 1620);
    MoveTwips(lblMessage, 480, 1320, inner - 720, 255);
    MoveTwips(txtMessage, 480, 1620, inner - 720, height - 2100);
}

void EdtPanel::ApplyColors(long fieldColor, long focusColor)
{
    for (QWidget* field : std::initializer_list<QWidget*>{this, lblFraBorder, lblMessageBorder, lblMessage})
        SetWidgetBackColor(*field, fieldColor);
    // The inside of a text box is painted with the Base role, so its colour is set there.
    QPalette palette = txtMessage->palette();
    palette.setColor(QPalette::Base, VbColorToQColor(fieldColor));
    txtMessage->setPalette(palette);
    SetWidgetBackColor(*lblEDTBorder, focusColor);
}

void EdtPanel::ShowMessageArea(bool on)
{
    for (QWidget* part : std::initializer_list<QWidget*>{lblMessageBorder, lblMessage, txtMessage})
        part->setVisible(on);
}
