#pragma once
// One office day on a fresh template: the main window logged in, every modal
// window answered by the handler registered for its name (an unexpected one
// fails the case), the day fixed on the clock, the printer a recorder, and
// the helpers that read grids and rows back the way the user and the file see
// them.
#include "core/Conversions.h"
#include "core/controls/Form.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/RecordingPrinter.h"

#include <QFile>
#include <QLocale>
#include <functional>
#include <map>

// Readable failures: texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class OfficeDayTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        m_locale = QLocale();
        // Short dates read "2026-12-15", money "$33.70".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        clock().setNow(QDateTime(kToday, QTime(9, 5)));
        gDiskIDCounter = 0;
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        SetModalFormRunner([this](Form& window) {
            const QString name = window.objectName();
            shownModally << name;
            const auto handler = onModal.find(name);
            if (handler == onModal.end()) {
                ADD_FAILURE() << "no one answers the window " << name.toStdString();
                window.Hide();
                return;
            }
            handler->second(window);
        });
    }
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        onModal.clear();
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PrnDC.reset();
        PrinterSetupDC.reset();
        printer.reset();
        QLocale::setDefault(m_locale);
        ClaimsTest::TearDown();
    }

    inline static const QDate kToday{2026, 12, 15};

    // The texts of a grid's rows below its header, cells joined by "|".
    static QStringList rows(const FlexGrid& grid, int firstRow = 1)
    {
        QStringList lines;
        for (int r = firstRow; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
    // The rows of a query, columns joined by "|", Null as "".
    static QStringList table(const QString& sql)
    {
        QStringList lines;
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int c = 0; c < rs->FieldCount(); ++c) {
                const QVariant v = rs->Fields(c);
                if (v.isNull())
                    cells << QString();
                else if (v.userType() == qMetaTypeId<Currency>())
                    cells << v.value<Currency>().toFixed(2);
                else if (v.userType() == QMetaType::QDateTime || v.userType() == QMetaType::QDate)
                    cells << v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
                else
                    cells << v.toString();
            }
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
    static QByteArray fixture(const QString& name)
    {
        QFile f(sourceDir() + QStringLiteral("/tests/officeday/fixtures/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    static QString money(const char* amount)
    {
        return QLocale().toCurrencyString(Currency::parse(QString::fromLatin1(amount)).toDouble());
    }

    std::map<QString, std::function<void(Form&)>> onModal;
    QStringList shownModally;
    std::unique_ptr<InstalledRecordingPrinter> printer;

private:
    QLocale m_locale;
};
