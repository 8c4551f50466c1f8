#pragma once
// The patient window over a fresh template: helpers to store patients and
// referring doctors, to show a row and to read the window back.
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"
#include "tests/reference/CodesFixture.h"

#include <QApplication>
#include <map>

class PatientsTest : public CodesTest {
protected:
    void SetUp() override
    {
        CodesTest::SetUp();
        for (bool& option : gOptions)
            option = false;
        gLastActiveForm = 0;
    }
    void TearDown() override
    {
        for (bool& option : gOptions)
            option = false;
        CodesTest::TearDown();
    }

    frmPatients& open()
    {
        frmPatients& f = FormInstance<frmPatients>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    // A new patient typed on the cleared General page, ready to be saved.
    frmPatients& typeNew(const std::map<int, QString>& typed)
    {
        frmPatients& f = open();
        f.ClearPage();
        dialogs->clear();
        for (const auto& [box, text] : typed)
            f.txtFields[box].SetText(text);
        f.cmdOK.setText(frmPatients::kSaveCaption);
        return f;
    }
    // The activation the window manager would send.
    static void activate(frmPatients& f)
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
    }
    static void setOption(const QString& key, const QString& value)
    {
        SaveSetting(AppName(), QStringLiteral("Options"), key, value);
    }
    // One patient; columns as "Column=value" SQL literals after the number.
    static void addPatient(long id, const QString& fname, const QString& lname, const QString& more = QString())
    {
        QString columns = QStringLiteral("PatientID, FName, LName");
        QString values = QStringLiteral("%1, '%2', '%3'").arg(id).arg(fname, lname);
        if (fname.isNull()) {
            columns = QStringLiteral("PatientID, LName");
            values = QStringLiteral("%1, '%2'").arg(id).arg(lname);
        }
        for (const QString& pair : more.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            columns += QStringLiteral(", ") + pair.section(QLatin1Char('='), 0, 0);
            values += QStringLiteral(", ") + pair.section(QLatin1Char('='), 1);
        }
        exec(QStringLiteral("Insert Into patients (%1) Values (%2)").arg(columns, values));
    }
    static void addDoctor(const QString& number, const QString& salutation, const QString& fname,
                          const QString& lname, const QString& address)
    {
        exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address) "
                            "Values ('%1', '%2', '%3', '%4', '%5')")
                 .arg(number, salutation, fname, lname, address));
    }
    // Shows patient id through DisplayPatient, as a pick does.
    static void display(frmPatients& f, long id, bool noFocus = true)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                         QVariantList{qlonglong(id)}, dao::dbOpenForwardOnly);
        ASSERT_FALSE(rs->EOF_());
        f.DisplayPatient(*rs, noFocus);
    }
    // The texts of the Find grid below its header, one row a list.
    static std::vector<QStringList> findRows(const frmPatients& f) { return gridTexts(*f.gridPatients); }
    // The texts of a grid's rows below its header row, one row a list.
    static std::vector<QStringList> gridTexts(const FlexGrid& grid)
    {
        std::vector<QStringList> rows;
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < grid.Cols(); ++c)
                row << grid.TextMatrix(r, c);
            rows.push_back(row);
        }
        return rows;
    }
    static QStringList items(const CoolBox& box)
    {
        QStringList list;
        for (int i = 0; i < box.ListCount(); ++i)
            list << box.List(i);
        return list;
    }
};
