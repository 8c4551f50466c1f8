/*
 * Passes printer calls on to a shared recording printer, which a test can still inspect
 * afterwards, and raises an error when a text to be drawn contains the chosen piece. The base
 * class keeps its own document state and font, so both are carried across as they change.
 */
#pragma once
// A printer that fails (error 482) on drawing any text containing a given
// piece, and otherwise records into a RecordingPrinterDC.
#include "platform/AppError.h"
#include "platform/printer/PrinterBackends.h"

#include <memory>

class TextFailingPrinterDC final : public PrinterDC {
public:
    TextFailingPrinterDC(std::shared_ptr<RecordingPrinterDC> inner, QString failOn)
        : m_inner(std::move(inner)), m_failOn(std::move(failOn))
    {
    }
    QString deviceName() const override { return m_inner->deviceName(); }
    PrinterMetrics metrics() const override { return m_inner->metrics(); }
    bool startDoc(const QString& name) override { return sync(m_inner->startDoc(name)); }
    bool startPage() override { return sync(m_inner->startPage()); }
    bool endPage() override { return sync(m_inner->endPage()); }
    bool endDoc() override { return sync(m_inner->endDoc()); }
    bool abortDoc() override { return sync(m_inner->abortDoc()); }
    QSize textExtent(const QString& text) const override { return m_inner->textExtent(text); }
    void textOut(int x, int y, const QString& text) override
    {
        // Checked before the inner call. An empty piece is contained in any text, so it would fail
        // on the first one drawn.
        if (text.contains(m_failOn))
            RaiseError(482, QStringLiteral("Printer error"), QStringLiteral("Printer"));
        m_inner->textOut(x, y, text);
    }
    void rectangle(int l, int t, int r, int b) override { m_inner->rectangle(l, t, r, b); }

protected:
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        // The inner printer has a position of its own, so it is moved to the start first.
        m_inner->moveTo(x1, y1);
        m_inner->lineTo(x2, y2);
    }
    void fontChanged() override { m_inner->selectFont(currentFont()); }

private:
    bool sync(bool result)
    {
        // The inner call was this function's argument and has already run, so the state copied is
        // the one after it, also when it returned false.
        setDocumentState(m_inner->inDocument(), m_inner->inPage());
        return result;
    }
    std::shared_ptr<RecordingPrinterDC> m_inner;
    QString m_failOn;
};
