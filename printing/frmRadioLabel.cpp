/*
 * Asks for one of two label kinds and hands back its Tag. Choose shows the window and waits;
 * either button fills sChoice and hides it, which lets Choose return.
 */
#include "printing/frmRadioLabel.h"

frmRadioLabel::frmRadioLabel(QWidget* parent) : Form(parent)
{
    SetCaption(QStringLiteral("Label"));
    SetBorderStyle(vbFixedDialog);
    // No control box: the window is left by Print or Cancel.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    SetClientSize(3420, 2115);
    MoveTwips(Frame1, 120, 120, 3060, 1095);
    struct Option {
        int index;
        const char* caption;
        const char* tag;
        int top;
    } const options[] = {{0, "Ultra Sound", "J", 330}, {1, "X-Ray", "X", 660}};
    for (const Option& o : options) {
        // Sharing Frame1 as parent makes the buttons exclusive, so at most one is on.
        auto* button = optChoice.Add(o.index, new QRadioButton(QString::fromLatin1(o.caption), &Frame1));
        button->setObjectName(QStringLiteral("optChoice"));
        // cmdPrint_Click copies this text into sChoice, so a new option needs only a row in the
        // table.
        button->setProperty("Tag", QString::fromLatin1(o.tag));
        MoveTwips(button, 240, o.top, 2640, 255);
    }
    MoveTwips(cmdCancel, 120, 1320, 1455, 375);
    MoveTwips(cmdPrint, 1725, 1320, 1455, 375);
    SetDefaultButton(&cmdPrint);
    SetCancelButton(&cmdCancel);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmRadioLabel::cmdPrint_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmRadioLabel::cmdCancel_Click);
}

void frmRadioLabel::cmdPrint_Click()
{
    // With neither option on, the previous choice stands.
    for (int index : optChoice.Indexes()) {
        if (optChoice[index].isChecked())
            sChoice = optChoice[index].property("Tag").toString();
    }
    Hide();
}

void frmRadioLabel::cmdCancel_Click()
{
    // Set before hiding, as Choose reads it straight afterwards.
    sChoice = QStringLiteral("CANCEL");
    Hide();
}

QString frmRadioLabel::Choose(QWidget* owner)
{
    Load();
    // With neither owner nor parent the window keeps its position.
    if (QWidget* centre = owner ? owner : parentWidget())
        move(centre->geometry().center() - rect().center());
    Show(vbModal, owner);
    return sChoice;
}
