#include "platform/db/DbInternal.h"
#include "tests/platform/db_support.h"

#include <QFile>
#include <QTextStream>

// Every statement the program writes (with its placeholders filled) must
// translate, and SQLite must accept the translation: its only complaints may
// be names the fixture schema lacks.
TEST_F(DbTest, EveryCorpusStatementTranslatesAndPrepares)
{
    QFile schema(sourceDir() + "/tests/platform/data/jet_corpus_schema.sql");
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n', Qt::SkipEmptyParts)) exec(line);
    QFile corpus(sourceDir() + "/tests/platform/data/jet_corpus.txt");
    ASSERT_TRUE(corpus.open(QIODevice::ReadOnly));
    int count = 0, resolved = 0;
    for (const QString& line : QString::fromUtf8(corpus.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QString id = line.section('\t', 0, 0), sql = line.section('\t', 1);
        ++count;
        jet::Options o;
        o.lenient = false;
        QString translated;
        try {
            const jet::Translation& t = db->impl()->translate(sql, o);
            translated = t.sql;
        } catch (const AppError& e) {
            ADD_FAILURE() << id.toStdString() << " " << sql.toStdString() << "\n  " << e.description().toStdString();
            continue;
        }
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db->impl()->db, translated.toUtf8().constData(), -1, &st, nullptr);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db->impl()->db));
        sqlite3_finalize(st);
        if (rc == SQLITE_OK) {
            ++resolved;
            continue;
        }
        const bool missingName = msg.startsWith("no such table") || msg.startsWith("no such column") || msg.contains("has no column named")
                                 || msg.contains("duplicate column name") || msg.contains("already exists");
        EXPECT_TRUE(missingName) << id.toStdString() << " " << sql.toStdString() << "\n  " << translated.toStdString() << "\n  "
                                 << msg.toStdString();
    }
    EXPECT_GT(count, 300);
    EXPECT_GT(resolved, count / 3);
}
