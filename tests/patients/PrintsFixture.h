#pragma once
// The patient window's prints over a fresh template: a Canadian English
// locale (short dates "2026-12-16"), the clock at 16 December 2026 9:00, a
// recording printer "Office" that is the current printer and the print
// setup's, and readers of what it recorded.
#include "platform/Clock.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/patients/PatientsFixture.h"

#include <QLocale>
#include <algorithm>

class PatientPrintTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        clock().setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        office = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office"));
        // Narrow characters, so the cells' texts stand on one line unless a case wants them wrapped.
        office->setCharWidthRatio(0.2);
        install({InstalledPrinter(QStringLiteral("Office"), office)});
        PrinterSetupDC = office;
        PrnDC.reset();
    }
    void TearDown() override
    {
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PrnDC.reset();
        PrinterSetupDC.reset();
        printers.reset();
        QLocale::setDefault(m_locale);
        PatientsTest::TearDown();
    }
    // Installs the printers, the first one current.
    void install(std::vector<InstalledPrinter> list)
    {
        printers.reset();
        const QString first = list.front().DeviceName();
        printers = std::make_unique<ScopedInstalledPrinters>(std::move(list), 0);
        SetPrinterByName(first);
    }

    // The patient of that number looked up on the General page, as the user
    // shows one, with the questions asked so far forgotten.
    frmPatients& shownStored(const QString& id)
    {
        frmPatients& f = open();
        f.ClearPage();
        f.txtFields[frmPatients::boxPatientID].SetText(id);
        f.cmdOK_Click();
        dialogs->clear();
        return f;
    }

    // Engine units across the printable width (inside 0.7-inch margins) as device pixels.
    static int DevX(double x) { return int(PrnRound(x * 4.26 + 420)); }

    static const RecordedDocument& doc(const RecordingPrinterDC& r) { return r.lastDocument(); }
    // The last document's texts in drawing order, a rule as "RULE", a line as
    // "LINE", without the pages' footer lines.
    static QStringList tokens(const RecordingPrinterDC& r)
    {
        QStringList out;
        for (const RecordedPage& p : doc(r).pages)
            for (const RecordedItem& item : p.items)
                if (item.text != PrintFooterText())
                    out << (item.kind == RecordedItem::Rectangle ? QStringLiteral("RULE")
                            : item.kind == RecordedItem::Line    ? QStringLiteral("LINE")
                                                                 : item.text);
        return out;
    }
    // The texts on the line of the first text equal to label, left to right.
    static QStringList lineOf(const RecordingPrinterDC& r, const QString& label)
    {
        for (const RecordedPage& p : doc(r).pages)
            if (const RecordedItem* at = p.findText(label)) {
                std::vector<const RecordedItem*> same;
                for (const RecordedItem* t : p.itemsOfKind(RecordedItem::Text))
                    if (t->y == at->y)
                        same.push_back(t);
                std::sort(same.begin(), same.end(), [](auto* a, auto* b) { return a->x < b->x; });
                QStringList out;
                for (const RecordedItem* t : same)
                    out << t->text;
                return out;
            }
        return {};
    }
    // The first text item equal to text on any page of the last document.
    static const RecordedItem* find(const RecordingPrinterDC& r, const QString& text)
    {
        for (const RecordedPage& p : doc(r).pages)
            if (const RecordedItem* at = p.findText(text))
                return at;
        return nullptr;
    }

    std::shared_ptr<RecordingPrinterDC> office;
    std::unique_ptr<ScopedInstalledPrinters> printers;

private:
    QLocale m_locale;
};
