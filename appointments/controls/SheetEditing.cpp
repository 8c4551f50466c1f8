/*
 * Works out what the day sheet needs while an appointment is typed or dragged, in functions that
 * keep no state of their own. NewSheetBox makes the unsaved box, PlaceEditBoxes stands the edit
 * fields over a box from the layout of its drawing, and ApplyEditTexts writes the typed texts back
 * and reports a change. Text positions also come from the shared gBox values, in pixels, which
 * must agree with the metrics the layout was made from.
 */
#include "appointments/controls/SheetEditing.h"

#include "appointments/controls/SheetMetrics.h"
#include "core/Validation.h"
#include "core/controls/Twips.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

long Px(long pixels)
{
    return pixels * TwipsPerPixelX();
}
long PxY(long pixels)
{
    return pixels * TwipsPerPixelY();
}

}  // namespace

EditBoxPlaces PlaceEditBoxes(const AppItem& box, const BoxTextLayout& layout, long sheetWidth, bool phoneColumn)
{
    EditBoxPlaces p;
    const long line = PxY(gBoxLineHeight);
    p.patient = !box.NoPatient;
    if (p.patient) {
        p.id = {box.Left + gBoxDragWidth + Px(1), box.Top + PxY(gBoxTextTop), Px(50), line};
        long offset = Px(gBoxNameLeft);
        long width = Px(layout.lNameWidth);
        // A field too wide is cut to end 2 pixels short of the sheet's width. If nothing is left,
        // it moves to 1 pixel from the box's edge: at 15 twips a pixel, a sheet of 600 and names
        // at 60 pixels give 600 - 30 - 900 = -330, so offset becomes 15 and width 555.
        if (sheetWidth - Px(2) <= offset + width) {
            width = sheetWidth - Px(2) - offset;
            if (width < 0) {
                offset = Px(1);
                width = sheetWidth - Px(3);
            }
        }
        p.name = {box.Left + offset, box.Top + PxY(gBoxTextTop), std::max(0L, width),
                  std::max(line, PxY(layout.lNameHeight))};
        p.phone = phoneColumn;
        if (p.phone) {
            // With phone and notes on one line the phone stops before the notes; otherwise it runs
            // to the box's right edge.
            const long width = layout.lPhoneTop == layout.lNotesTop
                                   ? Px(gBoxNotesLeft - layout.lPhoneLeft) - Px(2)
                                   : box.Width - Px(layout.lPhoneLeft) - Px(2);
            p.phoneBox = {box.Left + Px(layout.lPhoneLeft), box.Top + PxY(layout.lPhoneTop), std::max(300L, width),
                          line};
        }
    }
    const long notesWidth = box.NoPatient ? box.Width - Px(layout.lNotesLeft) - Px(2)
                                          : Px(layout.lNotesRight - layout.lNotesLeft) - Px(2);
    p.notes = {box.Left + Px(layout.lNotesLeft), box.Top + PxY(layout.lNotesTop), std::max(300L, notesWidth),
               std::max(line, PxY(layout.lNotesHeight))};
    return p;
}

AppItem NewSheetBox(const SlotTypeRecord& type, long slotType, long focusRow, long minutesPerSlot, long slotHeight,
                    long sheetWidth)
{
    AppItem app;
    // Row 95 of 15 minutes starts at 1425, so a type's 30 minutes are cut to 15 below.
    app.AppTime = std::clamp(focusRow * minutesPerSlot, 0L, std::max(0L, 1440 - minutesPerSlot));
    app.AppLength = type.DefaultLength > 0 ? type.DefaultLength : minutesPerSlot;
    app.AppLength = std::max(0L, std::min(app.AppLength, 1440 - app.AppTime));
    app.SlotType = slotType;
    app.Color = type.Color;
    app.NoPatient = type.Type != 0;
    if (!app.NoPatient) {
        app.ServiceCode = type.DefaultServiceCode;
        app.DiagCode = type.DefaultDiagCode;
    }
    app.Top = focusRow * slotHeight;
    app.Height = minutesPerSlot > 0 ? long(std::nearbyint(double(app.AppLength) * double(slotHeight) /
                                                          double(minutesPerSlot)))
                                    : 0;
    app.Width = sheetWidth;
    return app;
}

std::optional<long> TypedPatientID(const QString& text)
{
    // Ten digits fit 64 bits, so the conversion can't overflow before the 32-bit limit is checked.
    if (!IsAllDigits(text) || text.size() > 10)
        return std::nullopt;
    const qlonglong value = text.toLongLong();
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return long(value);
}

bool ApplyEditTexts(AppItem& box, const EditTexts& texts, bool phoneColumn)
{
    bool changed = false;
    const std::optional<long> id = TypedPatientID(texts.id);
    const double patient = id ? double(*id) : 0.0;
    if (patient != box.PatientID) {
        box.PatientID = patient;
        changed = true;
    }
    auto take = [&changed](QString& value, const QString& typed) {
        if (value != typed) {
            value = typed;
            changed = true;
        }
    };
    take(box.PatientName, texts.name);
    if (phoneColumn)
        take(box.PatientPhone, texts.phone);
    take(box.Notes, texts.notes);
    return changed;
}

short NameKeyTyped(const QString& text, int caret, short keyAscii, bool notes)
{
    if (keyAscii < 'a' || keyAscii > 'z')
        return keyAscii;
    bool upper = caret == 0;
    if (!notes && !text.isEmpty()) {
        const QChar last = text.back();
        upper = upper || last == QLatin1Char('-') || last == QLatin1Char(' ') || last == QLatin1Char('.');
    }
    return upper ? short(keyAscii - 32) : keyAscii;
}

long GrownNotesHeight(long height, long width, long textWidth, long top, long sheetHeight)
{
    const long lines = gBoxLineHeight > 0 ? height / TwipsPerPixelY() / gBoxLineHeight : 0;
    if (lines * width >= textWidth * 18)
        return height;
    return std::min(height + PxY(gBoxLineHeight), std::max(height, sheetHeight - top));
}

long LastRowOf(const AppItem& box, long minutesPerSlot)
{
    if (minutesPerSlot <= 0)
        return 0;
    const long end = box.AppTime + box.AppLength;
    // An end on a row boundary doesn't reach into the next row: in rows of 15, ends at 560 and 570
    // both give row 37.
    return end % minutesPerSlot == 0 ? end / minutesPerSlot - 1 : end / minutesPerSlot;
}

long RowOnBox(const AppItem& box, long row, long minutesPerSlot)
{
    if (minutesPerSlot <= 0)
        return 0;
    const long minute = row * minutesPerSlot;
    if (box.AppTime <= minute && minute < box.AppTime + box.AppLength)
        return row;
    // For a box from 550 to 580 in rows of 15, row 36 (540) lies outside, and 550 / 15 = 36.67
    // gives row 37.
    return long(std::nearbyint(double(box.AppTime) / double(minutesPerSlot)));
}

bool InResizeCorner(const AppItem& box, double x, double y)
{
    // Only the inner limits are tested, so the caller must know that the point is on the box.
    return x > box.Left + box.Width - 300 && y > box.Top + box.Height - 300;
}

bool PastDragThreshold(double x, double y, long dragX, long dragY)
{
    return std::abs(x - double(dragX)) / TwipsPerPixelX() > 5 || std::abs(y - double(dragY)) / TwipsPerPixelY() > 5;
}
