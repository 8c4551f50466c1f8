#include "platform/db/DbInternal.h"
#include "tests/platform/db_support.h"

#include <QFile>
#include <QTextStream>

// Every statement the program writes (with its placeholders filled) must
// translate, and SQLite must accept the translation: its only complaints may
// be names the fixture schema lacks.
TEST_F(DbTest, EveryCorpusStatementTranslatesAndPrepares)
{
    makeCorpusSchema();
    int count = 0, resolved = 0;
    for (const auto& [id, sql] : CorpusStatements()) {
        ++count;
        const PreparedOutcome r = TranslateAndPrepare(*db, sql);
        if (!r.translated) {
            ADD_FAILURE() << id.toStdString() << " " << sql.toStdString() << "\n  " << r.error.toStdString();
            continue;
        }
        if (r.prepared) {
            ++resolved;
            continue;
        }
        const QString msg = r.sqliteError, translated = r.sqliteText;
        const bool missingName = msg.startsWith("no such table") || msg.startsWith("no such column") || msg.contains("has no column named")
                                 || msg.contains("duplicate column name") || msg.contains("already exists");
        EXPECT_TRUE(missingName) << id.toStdString() << " " << sql.toStdString() << "\n  " << translated.toStdString() << "\n  "
                                 << msg.toStdString();
    }
    EXPECT_GT(count, 300);
    EXPECT_GT(resolved, count / 3);
}
