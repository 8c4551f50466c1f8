// The design's look carried onto this desktop: system colours at their
// standard values whatever the desktop's palette, the design face for what no
// window gives a face, and lines of text as high as labels set them.
#include "core/controls/DesignFont.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/VbColor.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// The palette is swapped for the whole application, the colours are looked up, and the palette is
// put back at the end, because later tests in the same process share it.
TEST(DesignLookTest, SystemColoursKeepTheirStandardValuesWhateverTheDesktopPalette)
{
    const QPalette desktop = QApplication::palette();
    QPalette odd = desktop;
    // Green 12, 200, 90 matches none of the standard values expected below, so a lookup that took
    // one of these roles from the palette would show up as a mismatch. Setting a role without a
    // group changes it for active, inactive and disabled widgets alike.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight, QPalette::HighlightedText,
                                     QPalette::Dark, QPalette::Mid, QPalette::Base, QPalette::ToolTipBase})
        odd.setColor(role, QColor(12, 200, 90));
    QApplication::setPalette(odd);
    struct Case {
        const char* name;
        long color;
        QColor standard;
    };
    // The last two rows are the edges of the lookup: an index beyond the table gives the button
    // face colour, 212, 208, 200, and a plain RGB number passes through with its red, green and
    // blue in place.
    const Case cases[] = {
        {"window background", vbWindowBackground, QColor(255, 255, 255)},
        {"window text", vbWindowText, QColor(0, 0, 0)},
        {"highlight", vbHighlight, QColor(10, 36, 106)},
        {"highlight text", vbHighlightText, QColor(255, 255, 255)},
        {"button face", vbButtonFace, QColor(212, 208, 200)},
        {"button shadow", vbButtonShadow, QColor(128, 128, 128)},
        {"button text", vbButtonText, QColor(0, 0, 0)},
        {"3D highlight", vb3DHighlight, QColor(255, 255, 255)},
        {"tooltip background", vbInfoBackground, QColor(255, 255, 225)},
        {"an index past the last colour", kSystemColorBase + 60, QColor(212, 208, 200)},
        {"a colour number", RGB(250, 232, 191), QColor(250, 232, 191)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VbColorToQColor(c.color), c.standard) << c.name;
    // EXPECT_EQ goes on after a failure, so this line is reached even when a colour is wrong; an
    // ASSERT in the loop would return early and leave the odd palette set.
    QApplication::setPalette(desktop);
}

TEST(DesignLookTest, WhatNoWindowGivesAFaceIsDrawnInTheDesignFace)
{
    Form window;
    FlexGrid grid(&window, QStringLiteral("gridCodes"));
    const QFont design = DefaultDesignFont();
    EXPECT_EQ(QApplication::font(), design);
    // The header is a part of the grid that its style sheet leaves to the application's face.
    const QFontInfo header(grid.horizontalHeader()->font());
    // QFontInfo tells the font really used, so both sides resolve to the same substitute where the
    // design face is not installed.
    EXPECT_EQ(header.family(), QFontInfo(design).family());
    EXPECT_EQ(header.pixelSize(), QFontInfo(design).pixelSize());
}

TEST(DesignLookTest, LinesOfTextFitInAsManyLineHeights)
{
    for (const QFont& font : {DefaultDesignFont(), DesignFont(QStringLiteral("Tahoma"), 8.25, true),
                              DesignFont(QStringLiteral("Arial"), 12)}) {
        const QFontMetricsF fm(font);
        QString text = QStringLiteral("Total: (HCP-P)");
        for (int lines = 1; lines <= 6; ++lines) {
            // The rectangle is far larger than the text and no word wrap is asked for, so only the
            // line breaks in the text make new lines.
            const double needed = fm.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text).height();
            EXPECT_LE(needed, lines * TextLineHeight(font)) << font.toString().toStdString() << ", " << lines << " lines";
            // Appended after the check, so pass n measures n lines: on the third, the first line
            // and two more must fit in 3 * TextLineHeight.
            text += QStringLiteral("\nGrand Total:");
        }
    }
}

}  // namespace
