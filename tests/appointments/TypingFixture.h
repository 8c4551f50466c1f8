#pragma once
// The day sheet shown in an active window with its keyboard focus, for typing
// onto it: keys and presses go through the widget's own events, and what the
// sheet raises to its host is recorded.
#include "appointments/controls/SheetEditBox.h"
#include "core/controls/Form.h"
#include "core/controls/KeyMapping.h"
#include "patients/frmPatientList.h"
#include "tests/appointments/DaySheetFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

class SheetTypingTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        DaySheetTest::SetUp();
        QObject::connect(sheet.get(), &CoolSheet::KeyPress, [this](short& k) { keyPresses << k; });
        QObject::connect(sheet.get(), &CoolSheet::KeyDown, [this](short& k, short& s) { keyDowns << QPair(k, s); });
        QObject::connect(sheet.get(), &CoolSheet::MouseDownApp,
                         [this](long& id, short& b, short&, float&, float&) { appPresses << QPair(id, b); });
        QObject::connect(sheet.get(), &CoolSheet::StartDrag, [this](float&, float&) { ++drags; });
        QApplication::setActiveWindow(sheet.get());
    }
    void TearDown() override
    {
        CoolSheet::onAppDetailsShow = nullptr;
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        DaySheetTest::TearDown();
    }

    // Loads the day and puts the row cursor on row (15-minute rows).
    void focusRow(long row)
    {
        sheet->LoadDay();
        sheet->SetFocus2(row, false);
    }
    // A key on the sheet itself: its key-down, then its character.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(sheet.get(), &e);
    }
    void type(char c) { key(QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c))); }
    // Types into an edit box; Enter and Esc as keys.
    static void typeInto(SheetEditBox* box, const QString& text) { QTest::keyClicks(box, text); }
    static void enter(SheetEditBox* box) { QTest::keyClick(box, Qt::Key_Return); }
    static void escape(SheetEditBox* box) { QTest::keyClick(box, Qt::Key_Escape); }
    void press(double x, double y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(sheet.get(), button, {}, QPoint(TwipsToPixels(x), TwipsToPixels(y)));
    }
    static QString column(const QString& name, long appID)
    {
        return scalar(QStringLiteral("Select %1 From appointments Where AppID=%2").arg(name).arg(appID)).toString();
    }
    static long rows() { return scalar(QStringLiteral("Select Count(*) From appointments")).toInt(); }

    // The patient chooser answers with patient (0: Cancel); its conditions are kept.
    void chooser(double patient, const QString& name = QString())
    {
        SetModalFormRunner([this, patient, name](Form& form) {
            auto& picker = dynamic_cast<frmPatientList&>(form);
            chooserWhere << picker.sWhere;
            picker.PatientID = patient;
            picker.PatientName = name;
            picker.Hide();
        });
    }

    QStringList chooserWhere;
    QList<short> keyPresses;
    QList<QPair<short, short>> keyDowns;
    QList<QPair<long, short>> appPresses;
    int drags = 0;
};
