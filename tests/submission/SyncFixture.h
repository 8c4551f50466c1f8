/*
 * Gives each synchronisation case a database file of its own and the two folders through which
 * files are exchanged. SetUp copies the template, opens it under both database globals and then
 * creates the folders; the helpers after that work on gMainDb or on paths below the program
 * folder. TearDown closes the database before the base fixture is taken down.
 */
#pragma once
// Synchronisation cases: a program folder with a fresh copy of the template
// as the main database, and helpers for the exchanged files.
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <initializer_list>

class SyncTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ResetSettingsMirrors();
        const QString target = path(QStringLiteral("medical.mdb"));
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), target));
        // QFile::copy hands on the template's permissions, so a read-only template would give a
        // database that cannot be written.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gOpenedDb = dao::Database::Open(target);
        gMainDb = gOpenedDb;
        QDir(path(QString())).mkpath(QStringLiteral("Sync-Send"));
        QDir(path(QString())).mkpath(QStringLiteral("Sync-Receive"));
    }
    void TearDown() override
    {
        CloseMainDatabase();
        ProgramFolderTest::TearDown();
    }

public:
    static void exec(const QString& sql) { gMainDb->Execute(sql, dao::dbFailOnError); }
    static void addPatients(std::initializer_list<int> ids)
    {
        for (int id : ids)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"),
                             {id, QStringLiteral("P%1").arg(id)}, dao::dbFailOnError);
    }
    // Sorted by PatientID, so a case can compare the list with a fixed one.
    static QStringList ids()
    {
        QStringList out;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Order By PatientID"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Fields(0).toString();
        return out;
    }
    static QString value(const QString& sql)
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        // The marker tells a missing row from a column that is empty or Null.
        return rs->EOF_() ? QStringLiteral("<none>") : rs->Fields(0).toString();
    }
    void writeLines(const QString& relative, const QStringList& lines)
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines end in CR LF, the last one included; characters outside Latin-1 are lost.
        for (const QString& l : lines)
            f.write(l.toLatin1() + "\r\n");
    }
    QString text(const QString& relative) const { return QString::fromLatin1(readFile(path(relative))); }
};
