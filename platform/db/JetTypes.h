#pragma once
// Jet column types and how they are declared in SQLite. The declared type
// names are chosen so that SQLite gives each the right affinity and so that
// the table definitions can be read back with Jet's types and sizes.
#include "platform/db/Dao.h"

#include <QString>

struct JetColumnType {
    dao::DataTypeEnum type = dao::dbText;
    int size = 0;
    QString declared;        // SQLite declared type
    bool text = false;       // gets the JET collation
    bool yesNo = false;      // NOT NULL DEFAULT 0
    bool autoIncrement = false;
};

// From a DDL type word ("Text", "Long", "YesNo", ...) and an optional size
// (-1 when none was given). False for an unknown word.
bool JetTypeFromDdl(const QString& word, int size, JetColumnType* out);

// From a declared type read back from SQLite.
void JetTypeFromDeclared(const QString& declared, dao::Field* field);

// Jet's name of a field type.
QString JetTypeName(const dao::Field& field);

// The column type that holds a field's values (a counter becomes a Long).
JetColumnType JetTypeOfField(const dao::Field& field);

// A column's definition in SQLite: name, declared type, the Yes/No default,
// the JET collation and the check that keeps a text within its size;
// constraints (key, references) go before that check.
QString JetColumnSql(const QString& name, const JetColumnType& type, bool notNull, const QString& constraints = QString());
