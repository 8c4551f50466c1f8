#pragma once
// Reconciliation cases: a program folder with a fresh copy of the template as
// the main database, scripted dialogs, a Canadian English locale (so money
// reads "$33.70"), and helpers to put claims and items in and read them back.
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Currency.h"
#include "reconciliation/LoadData.h"
#include "tests/support/RaGenerator.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>
#include <functional>
#include <QVariant>
#include <memory>
#include <optional>

class frmView;

class ReconcileTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Money from cents.
    static Currency C(qint64 cents) { return Currency::fromCents(cents); }

    void addClaim(long claimID, const QString& acctNum, const QString& lName = QStringLiteral("Doe"),
                  const QString& fName = QStringLiteral("John"), const QVariant& ra = QVariant());
    void addItem(long claimID, long itemID, const QString& code, const QDate& date, const Currency& feeSubm, int status = 0,
                 const QVariant& feePaid = QVariant(), const QString& errors = QString());
    void addPatient(long patientID, const QString& healthNum, const QString& lName, const QString& fName);

    struct ItemState {
        QVariant status, feePaid, feeSubm, errors;
    };
    ItemState item(long claimID, long itemID) const;
    QString claimField(long claimID, const QString& column) const;
    long ministryFileRows() const;
    // Every row of claims, items and (with withFiles) ministryfiles as text:
    // equal snapshots mean an unchanged database.
    QString snapshot(bool withFiles = true) const;

    // Writes a file into DownLoad/ and returns its path.
    QString writeRa(const QString& name, const QByteArray& content) const;
    // How a record message ends: the file of DownLoad/ it names.
    QString inFile(const QString& name) const { return QStringLiteral("\r\nFile\t") + path(QStringLiteral("DownLoad/") + name); }
    LoadDataResult load(const QString& path, bool noReconcile = false);
    // A model as text, everything the viewer and the print would use.
    static QString dump(const RemittanceAdvice& ra);

    std::unique_ptr<ScriptedDialogs> dialogs;
    // Answers the viewer that LoadData shows; it is closed after the call.
    std::function<void(frmView&)> onViewer;
    int viewersShown = 0;

private:
    QLocale m_oldLocale;
};
