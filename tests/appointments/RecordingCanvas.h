/*
 * Stands in for the paint surface and the font measure, so that drawing code can be run and its
 * result compared without a screen. The code under test draws through the SheetCanvas calls; each
 * call is appended to one list, `ops`, in call order, and the queries copy matching entries out of
 * it without changing it. Nothing here empties the list, so a second drawing on the same canvas
 * adds to the first unless the test clears `ops`.
 */
#pragma once
// What the day sheet draws, as a list, and texts of a fixed size: every
// character the same width, every line the same height.
#include "appointments/controls/SheetDrawing.h"

#include <QString>
#include <ostream>
#include <vector>

class FixedTextMeasure : public TextMeasure {
public:
    explicit FixedTextMeasure(int charWidth = 6, int height = 13) : m_charWidth(charWidth), m_height(height) {}
    // With the defaults "Early" measures 30 by 13, so expected places can be worked out by hand.
    // An empty text has no width but keeps the full height.
    QSize Extent(QStringView text) const override { return QSize(int(text.size()) * m_charWidth, m_height); }

private:
    int m_charWidth, m_height;
};

struct DrawOp {
    enum Kind { Fill, Line, Text } kind = Fill;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a text's place is (x1, y1)
    long color = 0;
    int width = 1;
    QString text{};
    // Compares every member, so an expected text must also repeat its place as the second corner
    // and carry colour 0 and width 1, as TextOp does.
    bool operator==(const DrawOp&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DrawOp& op)
{
    // Indexed by `kind`, so the order has to follow the enum.
    static const char* const kinds[] = {"Fill", "Line", "Text"};
    os << kinds[op.kind] << "(" << op.x1 << "," << op.y1;
    if (op.kind == DrawOp::Text)
        return os << " \"" << op.text.toStdString() << "\")";
    return os << " - " << op.x2 << "," << op.y2 << " colour " << op.color << " width " << op.width << ")";
}

class RecordingCanvas : public SheetCanvas {
public:
    void FillRect(int x1, int y1, int x2, int y2, long color) override
    {
        // A fill has no width of its own and keeps the default 1.
        ops.push_back({DrawOp::Fill, x1, y1, x2, y2, color});
    }
    void Line(int x1, int y1, int x2, int y2, long color, int width) override
    {
        ops.push_back({DrawOp::Line, x1, y1, x2, y2, color, width});
    }
    void Text(int x, int y, const QString& text) override { ops.push_back({DrawOp::Text, x, y, x, y, 0, 1, text}); }

    std::vector<DrawOp> of(DrawOp::Kind kind) const
    {
        std::vector<DrawOp> found;
        for (const DrawOp& op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    std::vector<DrawOp> texts() const { return of(DrawOp::Text); }
    // Lines of one colour and width.
    std::vector<DrawOp> lines(long color, int width = 1) const
    {
        std::vector<DrawOp> found;
        for (const DrawOp& op : ops)
            if (op.kind == DrawOp::Line && op.color == color && op.width == width)
                found.push_back(op);
        return found;
    }
    // The text written at a place, or "" for none.
    QString textAt(int x, int y) const
    {
        // The first match wins: a text drawn later at the same point is not returned.
        for (const DrawOp& op : ops)
            if (op.kind == DrawOp::Text && op.x1 == x && op.y1 == y)
                return op.text;
        return {};
    }

    std::vector<DrawOp> ops;
};

inline DrawOp TextOp(int x, int y, const char* text)
{
    return {DrawOp::Text, x, y, x, y, 0, 1, QString::fromUtf8(text)};
}
