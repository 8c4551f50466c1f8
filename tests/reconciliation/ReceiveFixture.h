#pragma once
// The reconciliation window over a fresh database with the main window's
// environment (scripted dialogs, recorded processes and error reports, the EDT
// key in a store of the test's own); every viewer LoadData shows is recorded
// by the file it shows, every other modal window by its name.
#include "reconciliation/frmReceive.h"
#include "reconciliation/frmView.h"
#include "submission/EdtSecrets.h"
#include "submission/frmEDT.h"
#include "tests/submission/EdtFixture.h"
#include "tests/support/RaGenerator.h"

#include <QApplication>
#include <QDir>

class ReceiveTest : public EdtTest {
protected:
    void SetUp() override
    {
        EdtTest::SetUp();
        SetModalFormRunner([this](Form& form) {
            if (auto* view = qobject_cast<frmView*>(&form))
                viewed << view->txtFileName.text();
            else
                modal << form.objectName();
        });
    }
    void TearDown() override
    {
        frmReceive::onDiskFolder = nullptr;
        EdtTest::TearDown();
    }

    // The window, shown and activated.
    frmReceive& window()
    {
        frmReceive& f = FormInstance<frmReceive>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    // A remittance advice of one payment, nothing to apply; the cheque
    // number tells files apart.
    static QByteArray ra(qint64 n)
    {
        RaGenPayment payment;
        payment.cheque = RaGenerator::digits(n, 8);
        return RaGenerator().hr1(payment).file();
    }
    // A remittance advice whose second line stops the reading.
    static QByteArray stoppingRa() { return ra(1) + QByteArray(78, 'H') + "\r\n"; }
    QString download(const QString& name, const QByteArray& content) const
    {
        return writeFile(QStringLiteral("DownLoad/") + name, content);
    }
    QStringList files(const QString& folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The window's busy state is off.
    static bool idle(frmReceive& f)
    {
        return !f.Busy() && f.cmdStart.isEnabled() && f.cmdClose.isEnabled() && f.tabReconcile.tabBar()->isEnabled() &&
               !f.fraMain->isHidden() && f.fraMain->isEnabled();
    }
    QStringList messages() const { return dialogs->messages(); }

    QStringList viewed;   // the files the viewers showed, in order
    QStringList modal;    // other windows shown modally
};
