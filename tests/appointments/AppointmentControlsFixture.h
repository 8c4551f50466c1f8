#pragma once
// The appointment controls' tests: a host window per case, English month and
// day names, and grabs written out for a look when CV_GRAB_DIR names a folder.
#include "core/WindowLook.h"
#include "core/controls/Form.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QWidget>
#include <memory>

class AppointmentControlsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        ResetColorScheme();
        host = std::make_unique<Form>();
        host->SetClientSize(9000, 6000);
    }
    void TearDown() override
    {
        host.reset();
        QLocale::setDefault(m_oldLocale);
        ProgramFolderTest::TearDown();
    }
    // Keeps a grab for a look by eye when asked to.
    static void keepGrab(const QImage& image, const QString& name)
    {
        const QString dir = qEnvironmentVariable("CV_GRAB_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<Form> host;

private:
    QLocale m_oldLocale;
};
