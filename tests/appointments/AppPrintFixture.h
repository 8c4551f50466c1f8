#pragma once
// The appointment prints over a fresh template: providers A1 and B2 (and one
// whose ID holds an apostrophe), the template's ten-column layout loaded, a
// Canadian English locale, the recording printer as the current printer and
// the print setup's, errors recorded, and helpers to read what was printed.
#include "appointments/details/modApp.h"
#include "core/frmWorking.h"
#include "core/modSettings.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/appointments/AppointmentsDbFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/RecordingPrinter.h"

#include <QLocale>

class AppPrintTest : public AppointmentsDbTest {
protected:
    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Recorder"));
        recorder = printer->recorder;
        // Narrow characters, so a cell's text stays on one line.
        recorder->setCharWidthRatio(0.2);
        errors = std::make_unique<ErrorRecorder>();
        gAppBookSettings = AppointmentSettings();
        for (const char* id : {"A1", "B2", "O'K"})
            exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, ?, ?)"),
                 {QLatin1String(id), QStringLiteral("First") + QLatin1String(id), QStringLiteral("Last")});
        LoadColumns();
    }
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        UnloadForm<frmWorking>();
        gAppBookSettings = AppointmentSettings();
        errors.reset();
        recorder.reset();
        printer.reset();
        QLocale::setDefault(m_locale);
        AppointmentsDbTest::TearDown();
    }

    // The layout's Print switch of the positions, in memory and in the table.
    static void setPrinted(std::initializer_list<int> positions, bool on)
    {
        for (int p : positions) {
            gAppColumns[size_t(p)].Print = on;
            exec(QStringLiteral("Update appcolumns Set Print=? Where ID=?"), {on, p});
        }
    }

    const std::vector<RecordedDocument>& documents() const { return recorder->documents(); }
    // The texts of a document, every page, in drawing order.
    static QStringList texts(const RecordedDocument& d)
    {
        QStringList out;
        for (const RecordedPage& p : d.pages)
            out << p.texts();
        return out;
    }
    // The texts on the line of the first text equal to label, left to right.
    static std::vector<const RecordedItem*> line(const RecordedDocument& d, const QString& label)
    {
        return ItemsOnLineOf(d, label);
    }
    static QStringList lineTexts(const RecordedDocument& d, const QString& label)
    {
        QStringList out;
        for (const RecordedItem* t : line(d, label))
            out << t->text;
        return out;
    }
    static const RecordedItem* find(const RecordedDocument& d, const QString& text)
    {
        for (const RecordedPage& p : d.pages)
            if (const RecordedItem* at = p.findText(text))
                return at;
        return nullptr;
    }

    std::unique_ptr<InstalledRecordingPrinter> printer;
    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<ErrorRecorder> errors;

private:
    QLocale m_locale;
};
