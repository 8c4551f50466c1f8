// Build tool: makes the blank database "cvblank.db" from the Jet DDL script
// and the ministry's code lists, through the database layer itself.
//
//   mkblank <script.sql> <ministry-codes folder> <output.db>
//
// The file is made under a temporary name and moved into place only when every
// statement ran, so a failed build never leaves a half-made template behind.
#include "core/PlannerStatistics.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/db/IndexStatistics.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>

namespace {

// Ends the process through std::exit, which does not unwind the stack: no catch block or local
// destructor of a caller runs. A failure inside Run or LoadCodeList therefore leaves the ".part"
// file behind until the next run.
[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "mkblank: %s\n", qPrintable(message));
    std::exit(1);
}

// An empty file gives an empty array and is no failure here; only a file that cannot be opened
// ends the build.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

// Statements of the script: notes ("--" lines) dropped, split at each ";"
// outside a quoted literal.
QStringList SplitScript(const QString& script)
{
    QString text;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        // Notes go before the quotes are counted, so an apostrophe in a note cannot open a
        // literal. Only a line that begins with "--" is dropped; a note after code on the same
        // line stays in the text.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        text += line + QLatin1Char('\n');
    }
    QStringList statements;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was: in
        // 'it''s; x' the flag is still set at the semicolon, so the statement is not cut there.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            current += c;
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // An unclosed literal ends up here too, since each semicolon after it counts as quoted text.
    if (!current.trimmed().isEmpty())
        Fail(QStringLiteral("statement without its closing \";\": %1").arg(current.trimmed()));
    return statements;
}

void Run(dao::Database& db, const QString& sql, const QVariantList& parameters = {})
{
    try {
        if (parameters.isEmpty())
            db.Execute(sql, dao::dbFailOnError);
        else
            db.Execute(sql, parameters, dao::dbFailOnError);
    } catch (const AppError& e) {
        // The two-argument arg() fills %2 and %3 in one pass, so a "%3" within the error's
        // description stays plain text.
        Fail(QStringLiteral("error %1 (%2) in: %3").arg(e.number()).arg(e.description(), sql));
    }
}

// A code list is a JSON object of code -> description.
void LoadCodeList(dao::Database& db, const QString& path, const QString& insert)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(path), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        Fail(QStringLiteral("%1: %2").arg(path, error.errorString()));
    const QJsonObject list = doc.object();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // toString() would turn a number or null into an empty description without a word, so such
        // a value stops the build instead.
        if (!it.value().isString())
            Fail(QStringLiteral("%1: the description of %2 is not a text").arg(path, it.key()));
        // Code and description go in as parameters, so an apostrophe in a description needs no
        // escaping.
        Run(db, insert, {it.key(), it.value().toString()});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name is the first argument, so three operands make four.
    if (args.size() != 4)
        Fail(QStringLiteral("usage: mkblank <script.sql> <ministry-codes folder> <output.db>"));
    const QString scriptPath = args.at(1);
    const QString codesFolder = args.at(2);
    const QString output = args.at(3);
    const QString work = output + QStringLiteral(".part");

    // Clears what an earlier failed build left, so that Create starts on a free name.
    QFile::remove(work);
    try {
        auto db = dao::Database::Create(work);
        for (const QString& sql : SplitScript(QString::fromUtf8(ReadAll(scriptPath))))
            Run(*db, sql);
        // The code lists come after the script, whose statements have to make speccodes and
        // ExplCodes first.
        LoadCodeList(*db, codesFolder + QStringLiteral("/specialty-codes.json"),
                     QStringLiteral("INSERT INTO speccodes (SpecCode, Description) VALUES (?, ?)"));
        LoadCodeList(*db, codesFolder + QStringLiteral("/remittance-explanatory-codes.json"),
                     QStringLiteral("INSERT INTO ExplCodes (ExplCode, Description) VALUES (?, ?)"));
        for (const auto& s : kPlannerStatistics)
            dao::SetIndexStatistics(*db, QString::fromLatin1(s.table), QString::fromLatin1(s.index),
                                    QString::fromLatin1(s.figures), true);
        // Closed before the rename below, so the file is moved with no connection open on it.
        db->Close();
    } catch (const AppError& e) {
        // Reached by errors of Create, SetIndexStatistics and Close; a failing statement has
        // already ended the process in Run.
        QFile::remove(work);
        Fail(QStringLiteral("error %1: %2").arg(e.number()).arg(e.description()));
    }
    // QFile::rename does not overwrite an existing file, so the old output has to go first.
    QFile::remove(output);
    if (!QFile::rename(work, output))
        Fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
