#pragma once
// The claim window over a fresh template: helpers to store providers and the
// reference rows its pick lists show, and to read its lines back.
#include "claims/entry/frmClaim.h"
#include "tests/patients/PatientsFixture.h"

#include <QApplication>

class ClaimsTest : public PatientsTest {
protected:
    static void addProvider(const QString& id, const QString& fname, const QString& lname)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('%1', '%2', '%3')")
                 .arg(id, fname, lname));
    }
    // The window shown and activated, with one provider unless told otherwise.
    frmClaim& openClaim(bool withProvider = true)
    {
        if (withProvider && count(QStringLiteral("doctors")) == 0)
            addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
        frmClaim& f = FormInstance<frmClaim>();
        gLastActiveForm = 0;
        f.Show();
        QApplication::setActiveWindow(&f);
        // Once, whether or not the platform activated it already (a refusal hides it).
        if (gLastActiveForm != 1 && f.isVisible())
            activateClaim(f);
        return f;
    }
    static void activateClaim(frmClaim& f)
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
    }
    static QStringList entries(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }
    // Line i as its five texts joined by "|".
    static QString line(const frmClaim& f, int i)
    {
        return QStringList{f.txtServiceCode[i].Text(), f.txtDiagCode[i].Text(), f.txtNumServ[i].Text(),
                           f.txtFee[i].Text(), f.txtServiceDate[i].Text()}
            .join(QLatin1Char('|'));
    }
    // Fills line i with code "Ci", its diagnosis, count, fee and date.
    static void fillLine(frmClaim& f, int i, const QString& code)
    {
        f.txtServiceCode[i].SetText(code);
        f.txtDiagCode[i].SetText(QStringLiteral("D") + code);
        f.txtDiagCode[i].SetToolTipText(QStringLiteral("about ") + code);
        f.txtNumServ[i].SetText(QStringLiteral("1"));
        f.txtNumServ[i].SetTag(QStringLiteral("1"));
        f.txtFee[i].SetText(QStringLiteral("10.00"));
        f.txtFee[i].SetTag(QStringLiteral("10"));
        f.txtServiceDate[i].SetText(QStringLiteral("2026/12/01"));
    }
    // The lines shown, top row first.
    static QList<int> shownLines(const frmClaim& f)
    {
        QList<std::pair<int, int>> shown;  // top, line
        for (int i = 0; i < f.iLineCount; ++i)
            if (!f.txtServiceCode[i].isHidden())
                shown.append({f.txtServiceCode[i].Top(), i});
        std::sort(shown.begin(), shown.end());
        QList<int> lines;
        for (const auto& s : shown)
            lines << s.second;
        return lines;
    }
};
