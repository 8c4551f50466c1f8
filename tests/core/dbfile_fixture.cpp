/*
 * Prepares and clears away the database side of a test: it supplies a database file, copied from
 * the built template or made from a script, and can open it as the main database. Between SetUp
 * and TearDown a request to end the program is kept in exits and thrown as ProgramEnded. TearDown
 * closes the database before the dialogs and the folder go.
 */
#include "tests/core/dbfile_fixture.h"

#include "core/modDatabase.h"
#include "platform/ProgramExit.h"
#include "platform/db/Dao.h"

#include <QFile>

void DbFileTest::SetUp()
{
    ProgramFolderTest::SetUp();
    dialogs = std::make_unique<ScriptedDialogs>();
    SetExitHandler([this](int code) {
        exits.push_back(code);
        throw ProgramEnded{code};
    });
}

void DbFileTest::TearDown()
{
    CloseMainDatabase();
    SetExitHandler({});
    dialogs.reset();
    ProgramFolderTest::TearDown();
}

QString DbFileTest::templatePath()
{
    return binaryDir() + QStringLiteral("/bin/cvblank.db");
}

QString DbFileTest::copyTemplate(const QString& name)
{
    const QString target = path(name);
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::exists(templatePath())) << "the build makes " << templatePath().toStdString();
    EXPECT_TRUE(QFile::copy(templatePath(), target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

std::shared_ptr<dao::Database> DbFileTest::createFromScript(const QString& path, const QString& scriptPath)
{
    QFile f(scriptPath);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << scriptPath.toStdString();
    QString text;
    // Notes are dropped before the split at ";", so a semicolon inside a note cannot cut a
    // statement in two.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + QLatin1Char('\n');
    }
    auto db = dao::Database::Create(path);
    for (const QString& sql : text.split(QLatin1Char(';'))) {
        if (!sql.trimmed().isEmpty())
            db->Execute(sql.trimmed(), dao::dbFailOnError);
    }
    return db;
}

void DbFileTest::openAsMain(const QString& path)
{
    gOpenedDb = dao::Database::Open(path);
    gMainDb = gOpenedDb;
}
