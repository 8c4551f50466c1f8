/*
 * Gives dialog windows a fixed frame without caption buttons and centres them on the primary
 * screen.
 */
#include "admin/AdminWindows.h"

#include "core/controls/Form.h"
#include "core/controls/Twips.h"

#include <QGuiApplication>
#include <QScreen>

void UseFixedDialogFrame(Form& window)
{
    window.SetBorderStyle(vbFixedSingle);
    window.setWindowFlag(Qt::WindowCloseButtonHint, false);
    window.setWindowFlag(Qt::WindowSystemMenuHint, false);
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

void CentreOnScreen(Form& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // Form sizes are in twips while Qt reports pixels, so the screen side is converted before
        // subtracting. The free area need not start at 0.
        window.Move(PixelsToTwips(r.left()) + (PixelsToTwips(r.width()) - window.Width()) / 2,
                    PixelsToTwips(r.top()) + (PixelsToTwips(r.height()) - window.Height()) / 2);
    }
}
