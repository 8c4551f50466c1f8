/*
 * Lets the user pick a printer from a list in a modal window and returns the choice, or nothing
 * when cancelled. ChoosePrinter fills the list and waits in Show; the button handlers record the
 * outcome in Cancelled and DymoPrinter and hide the window, after which ChoosePrinter reads both.
 */
#include "printing/frmBackupDymo.h"
#include "core/controls/DesignFont.h"

#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

#include <QPalette>

frmBackupDymo::frmBackupDymo(QWidget* parent) : Form(parent)
{
    SetCaption(QStringLiteral("Label Printer"));
    SetBorderStyle(vbFixedDialog);
    // No control box: the window is left by OK or Cancel.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    SetClientSize(4095, 3270);
    MoveTwips(Label1, 120, 120, 3735, 255);
    MoveTwips(List1, 120, 420, 3735, 1815);
    MoveTwips(cmdOK, 1560, 2370, 1095, 375);
    MoveTwips(cmdCancel, 2760, 2370, 1095, 375);
    List1.setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    List1.setSelectionMode(QAbstractItemView::SingleSelection);
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmBackupDymo::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmBackupDymo::cmdCancel_Click);
    // A double click on a printer selects it and counts as OK.
    connect(&List1, &QListWidget::itemDoubleClicked, this, &frmBackupDymo::cmdOK_Click);
}

void frmBackupDymo::cmdOK_Click()
{
    // The last selected item when several are; the previous choice when none is.
    for (int i = List1.count() - 1; i >= 0; --i) {
        if (List1.item(i)->isSelected()) {
            DymoPrinter = List1.item(i)->text();
            break;
        }
    }
    // Must be cleared here, since ChoosePrinter sets it before showing the window and takes it as
    // a refusal otherwise.
    Cancelled = false;
    Hide();
}

void frmBackupDymo::cmdCancel_Click()
{
    Cancelled = true;
    Hide();
}

std::optional<QString> frmBackupDymo::ChoosePrinter(const QStringList& printers, QWidget* owner)
{
    // The list is emptied first, so a second call on the same form does not show printers twice.
    List1.clear();
    QPalette palette = List1.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(gFieldColor));
    List1.setPalette(palette);
    List1.addItems(printers);
    // The match is on the whole name, ignoring case. If the earlier printer is no longer listed,
    // nothing is preselected by this step.
    const QList<QListWidgetItem*> previous = List1.findItems(DymoPrinter, Qt::MatchFixedString);
    if (!previous.isEmpty())
        List1.setCurrentItem(previous.first());
    // Centred on the owner.
    if (QWidget* centre = owner ? owner : parentWidget())
        move(centre->geometry().center() - rect().center());
    Cancelled = true;   // a window closed any other way gives no choice
    Show(vbModal, owner);
    if (Cancelled)
        return std::nullopt;
    return DymoPrinter;
}
