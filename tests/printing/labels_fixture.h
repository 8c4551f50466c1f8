#pragma once
// Labels print in a program folder of their own: the settings mirrors at
// their first-run values, dates in a fixed short format, the dot-matrix port
// LPT1 pointed at a file, and fake printers (an office printer, current, and a
// label printer) that record what is drawn.
#include "core/controls/Form.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "printing/modPrintLabel.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <memory>
#include <ostream>

class LabelTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ResetSettingsMirrors();
        m_locale = QLocale();
        // Short dates read "1980-05-17".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        port = path(QStringLiteral("lpt1.out"));
        setOption(QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
        LabelProgramStarted = false;
        office = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office Laser"));
        labelPrinter = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("LabelWriter 450"));
        installed = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Office Laser"), office),
                                          InstalledPrinter(QStringLiteral("LabelWriter 450"), labelPrinter)},
            0);
        PrnDC.reset();
        PrinterSetupDC.reset();
    }
    void TearDown() override
    {
        // Windows shown here (the progress window, the choosers) are gone
        // before the next test: their pending window events are taken while
        // they still exist, then their deferred deletes run.
        QCoreApplication::processEvents();
        UnloadAllForms();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (gMainDb) {
            gMainDb->Close();
            gMainDb.reset();
        }
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        PrnDC.reset();
        installed.reset();
        LabelProgramStarted = false;
        QLocale::setDefault(m_locale);
        ResetSettingsMirrors();
        ProgramFolderTest::TearDown();
    }

    static void setOption(const QString& section, const QString& key, const QString& value)
    {
        SaveSetting(QStringLiteral("Norv"), section, key, value);
    }
    static QString setting(const QString& section, const QString& key)
    {
        return GetSetting(QStringLiteral("Norv"), section, key, QStringLiteral("<none>"));
    }
    static void setSwitches(std::initializer_list<int> on)
    {
        std::fill(std::begin(gChartLabelOptions), std::end(gChartLabelOptions), false);
        for (int n : on)
            gChartLabelOptions[n - 1] = true;
    }

    // What the port received; empty when nothing was written.
    QByteArray written() const { return QFile::exists(port) ? readFile(port) : QByteArray(); }
    void clearPort() const { QFile::remove(port); }
    static QByteArray fixture(const QString& name)
    {
        return readFile(sourceDir() + QStringLiteral("/tests/printing/data/") + name);
    }

    // A fresh main database with the given tables.
    void openDatabase(std::initializer_list<const char*> statements)
    {
        gMainDb = dao::Database::Create(path(QStringLiteral("medical.mdb")));
        for (const char* sql : statements)
            gMainDb->Execute(QString::fromUtf8(sql), dao::dbFailOnError);
    }

    QString port;
    std::shared_ptr<RecordingPrinterDC> office;
    std::shared_ptr<RecordingPrinterDC> labelPrinter;
    std::unique_ptr<ScopedInstalledPrinters> installed;

private:
    QLocale m_locale;
};

// Readable failures: texts as texts.
static inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
static inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (const QString& t : texts)
        *os << " \"" << t.toStdString() << '"';
    *os << " }";
}

// A byte stream with its control characters named, for readable failures.
inline std::string Visible(const QByteArray& bytes)
{
    std::string s;
    for (char c : bytes) {
        if (c == '\r')
            s += "<CR>";
        else if (c == '\n')
            s += "<LF>\n";
        else if (c == 27)
            s += "<ESC>";
        else if (static_cast<unsigned char>(c) < 32)
            s += "<" + std::to_string(int(static_cast<unsigned char>(c))) + ">";
        else
            s += c;
    }
    return s;
}
