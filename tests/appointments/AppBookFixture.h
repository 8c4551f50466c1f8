#pragma once
// The appointment book over a fresh practice: providers A1 (Ann Lee), B2 (Bo
// Chu) and C3 (Cy Dunn), the settings mirrors at their defaults, the clock's
// day 15 January 2024 in the date box.
#include "appointments/book/frmAppBook.h"
#include "appointments/controls/SheetDrag.h"
#include "core/ProgramState.h"
#include "shell/frmCMain.h"
#include "submission/FrmCheckHealth.h"
#include "tests/appointments/AppointmentsDbFixture.h"
#include "tests/support/SettingsMirrors.h"

#include <QApplication>
#include <QEvent>

class AppBookTest : public AppointmentsDbTest {
protected:
    // The clock's day.
    static inline const QDate kToday{2024, 1, 15};

    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        UnloadAllForms();
        ResetSettingsMirrors();
        gLastDoctorApp.clear();
        gLastActiveForm = 0;
        addDoctor(QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("Lee"));
        addDoctor(QStringLiteral("B2"), QStringLiteral("Bo"), QStringLiteral("Chu"));
        addDoctor(QStringLiteral("C3"), QStringLiteral("Cy"), QStringLiteral("Dunn"));
    }
    void TearDown() override
    {
        if (SheetDrag* drag = SheetDrag::Current())
            drag->Abandon();
        UnloadAllForms();
        CoolSheet::onDragTargets = nullptr;
        CoolSheet::onReloadDragSource = nullptr;
        CoolSheet::onAppDetailsShow = nullptr;
        FrmCheckHealth::onFirstBookHeading = nullptr;
        gLastDoctorApp.clear();
        gLastActiveForm = 0;
        gHourHeight = 0;
        gVisibleHours = 24;
        ResetSettingsMirrors();
        AppointmentsDbTest::TearDown();
    }

    static void addDoctor(const QString& id, const QString& first, const QString& last)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, ?, ?)"), {id, first, last});
    }
    // The book shown and activated once.
    frmAppBook& open()
    {
        frmAppBook& book = FormInstance<frmAppBook>();
        book.Show();
        if (!book.bActivated && book.Loaded() && book.isVisible())
            activate(book);
        return book;
    }
    static void activate(frmAppBook& book)
    {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&book, &e);
    }
    static QStringList columns(const frmAppBook& book)
    {
        QStringList ids;
        for (CoolSheet* sheet : book.fraApp)
            ids << sheet->DoctorID();
        return ids;
    }
    // A mark on every box of every column that only a reload takes away.
    static void markBoxes(frmAppBook& book)
    {
        for (CoolSheet* sheet : book.fraApp)
            for (long i = 1; i <= sheet->lAppCount; ++i)
                sheet->Apps[size_t(i)].NoteLine = QStringLiteral("unreloaded");
    }
    static bool reloaded(const frmAppBook& book)
    {
        for (CoolSheet* sheet : book.fraApp)
            for (long i = 1; i <= sheet->lAppCount; ++i)
                if (sheet->Apps[size_t(i)].NoteLine == QLatin1String("unreloaded"))
                    return false;
        return true;
    }
};
