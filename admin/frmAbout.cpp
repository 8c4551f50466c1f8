/*
 * Shows a fixed-size tool window with the picture, the version and the data file locations, and
 * keeps it open until Cancel is pressed. The constructor lays everything out once; Form_Load fills
 * in the texts. The Cancel button's enabled state doubles as the permission to close: Form_Load
 * switches it on, cmdCancel_Click switches it off just before unloading, and Form_QueryUnload
 * reads it.
 */
#include "admin/frmAbout.h"

#include "admin/AdminWindows.h"

#include "core/AppVersion.h"
#include "core/Startup.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr int kPictureWidth = 3795, kPictureHeight = 3555;
constexpr int kFilesHeight = 960;
}

frmAbout::frmAbout(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    SetBorderStyle(vbFixedToolWindow);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The 555 below the two areas holds the button: 90 above it, 375 for the button itself and 90
    // below.
    SetClientSize(kPictureWidth, kPictureHeight + kFilesHeight + 555);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VbColorToQColor(vbHighlightText));
    setPalette(pal);

    Image1.setObjectName(QStringLiteral("Image1"));
    Image1.setPixmap(QPixmap(QStringLiteral(":/images/corvantile.png")));
    Image1.setScaledContents(true);
    MoveTwips(&Image1, 0, 0, kPictureWidth, kPictureHeight);
    lblVersion.setObjectName(QStringLiteral("lblVersion"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(18);
    font.setBold(true);
    lblVersion.setFont(font);
    lblVersion.setAlignment(Qt::AlignCenter);
    QPalette text = lblVersion.palette();
    text.setColor(QPalette::WindowText, QColor(169, 0, 31));
    lblVersion.setPalette(text);
    lblVersion.setAttribute(Qt::WA_TranslucentBackground);
    // Ends 120 short of the picture's right edge: 1500 - 1380 = 120.
    MoveTwips(&lblVersion, kPictureWidth - 1500, 120, 1380, 435);
    lblFiles.setObjectName(QStringLiteral("lblFiles"));
    // Read-only text rather than a label: a long path breaks anywhere and copies whole.
    lblFiles.setReadOnly(true);
    lblFiles.setFrameShape(QFrame::NoFrame);
    lblFiles.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lblFiles.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblFiles.setFocusPolicy(Qt::ClickFocus);
    QPalette files = lblFiles.palette();
    // A text box paints its background with Base, not Window, so without this it could stand out
    // from the window around it.
    files.setColor(QPalette::Base, pal.color(QPalette::Window));
    lblFiles.setPalette(files);
    MoveTwips(&lblFiles, 120, kPictureHeight + 60, kPictureWidth - 240, kFilesHeight - 60);
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel.setAutoDefault(false);
    MoveTwips(&cmdCancel, (kPictureWidth - 1215) / 2, kPictureHeight + kFilesHeight + 90, 1215, 375);
    SetCancelButton(&cmdCancel);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAbout::cmdCancel_Click);
}

void frmAbout::Form_Load()
{
    cmdCancel.setEnabled(true);
    lblVersion.setText(ProductVersion());
    // The version lies over the picture, so it has to be the upper of the two to be seen.
    lblVersion.raise();
    lblFiles.setPlainText(DataFilesText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    CentreOnScreen(*this);
}

void frmAbout::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    // Only the close box and the system menu are refused; the program's own
    // unloads (a reconnection) still close it.
    if (UnloadMode == vbFormControlMenu && cmdCancel.isEnabled())
        Cancel = 1;
}

void frmAbout::cmdCancel_Click()
{
    // Disabled first, so that Form_QueryUnload lets this close through whatever unload mode it is
    // given.
    cmdCancel.setEnabled(false);
    Unload();
}
