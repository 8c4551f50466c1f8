#include "platform/db/DbInternal.h"
#include "printing/modReports.h"
#include "tests/platform/db_support.h"

#include <QFile>
#include <QSet>

// The same statements against the real blank template: every table and
// column they name must exist there, except the tables that are made later
// (the print setup's first save, the hospital billing import) or live in the
// sibling program's database.
class DbTemplateCorpusTest : public ProgramFolderTest {};

TEST_F(DbTemplateCorpusTest, EveryCorpusStatementPreparesAgainstTheTemplate)
{
    const QString file = path("medical.mdb");
    ASSERT_TRUE(QFile::copy(binaryDir() + "/bin/cvblank.db", file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto db = dao::Database::Open(file);
    db->Execute(ReportsTableDdl(), dao::dbFailOnError);

    QFile corpus(sourceDir() + "/tests/platform/data/jet_corpus.txt");
    ASSERT_TRUE(corpus.open(QIODevice::ReadOnly));
    const QSet<QString> madeElsewhere{"larchmeadeclaim", "realreqstage"};
    const QSet<QString> siblingStatements{"J067"};  // run on the sibling program's database
    int count = 0, prepared = 0;
    for (const QString& line : QString::fromUtf8(corpus.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QString id = line.section('\t', 0, 0), sql = line.section('\t', 1);
        ++count;
        if (siblingStatements.contains(id))
            continue;
        const PreparedOutcome r = TranslateAndPrepare(*db, sql);
        if (!r.translated) {
            ADD_FAILURE() << id.toStdString() << " " << sql.toStdString() << "\n  " << r.error.toStdString();
            continue;
        }
        if (r.prepared) {
            ++prepared;
            continue;
        }
        const QString msg = r.sqliteError, translated = r.sqliteText;
        // The upgrade's own statements meet columns and tables that are already there.
        const bool alreadyThere = msg.contains("duplicate column name") || msg.contains("already exists");
        bool elsewhere = false;
        for (const QString& t : madeElsewhere)
            elsewhere = elsewhere || sql.contains(t, Qt::CaseInsensitive);
        EXPECT_TRUE(alreadyThere || elsewhere)
            << id.toStdString() << " " << sql.toStdString() << "\n  " << translated.toStdString() << "\n  " << msg.toStdString();
    }
    EXPECT_GT(count, 300);
    db->Close();
}
