/*
 * Carries Jet column types into SQLite and back. A type word becomes a JetColumnType, whose
 * declared text is written into the column's definition, and the same text read back from SQLite
 * gives the field its type and size again. A field is turned into a column type by way of its type
 * word, so the declared texts are made in one place. Those texts are therefore a format shared by
 * writer and reader: a change to one needs a matching branch in the other, and tables already
 * created keep the old text. The functions share no state.
 */
#include "platform/db/JetTypes.h"

// Fills a local value and copies it to *out only on success, so a false return leaves *out as it
// was. The size counts for the text and binary words only.
bool JetTypeFromDdl(const QString& word, int size, JetColumnType* out)
{
    const QString w = word.toLower();
    JetColumnType t;
    if (w == "text" || w == "char" || w == "varchar" || w == "string" || w == "alphanumeric" || w == "nchar"
        || w == "nvarchar" || w == "character" || w == "nvarchar2") {
        t.type = dao::dbText;
        t.size = size > 0 ? size : 255;
        // A text longer than 255 is refused just as an unknown word is; 0 or -1 has already become
        // 255 above.
        if (t.size > 255) return false;
        t.declared = QStringLiteral("TEXT(%1)").arg(t.size);
        t.text = true;
    } else if (w == "memo" || w == "longtext" || w == "longchar" || w == "note" || w == "ntext") {
        t.type = dao::dbMemo;
        t.declared = QStringLiteral("LONGTEXT");
        t.text = true;
    } else if (w == "long" || w == "integer" || w == "int" || w == "integer4" || w == "int4") {
        t.type = dao::dbLong;
        t.size = 4;
        t.declared = QStringLiteral("INTEGER");
    } else if (w == "counter" || w == "autoincrement" || w == "identity" || w == "autonumber") {
        t.type = dao::dbLong;
        t.size = 4;
        // Same text as a Long, so only the flag tells them apart. SQLite makes a primary key an
        // alias of the rowid only when the type is exactly INTEGER.
        t.declared = QStringLiteral("INTEGER");
        t.autoIncrement = true;
    } else if (w == "short" || w == "smallint" || w == "integer2" || w == "int2") {
        t.type = dao::dbInteger;
        t.size = 2;
        t.declared = QStringLiteral("SMALLINT");
    } else if (w == "byte" || w == "tinyint" || w == "integer1") {
        t.type = dao::dbByte;
        t.size = 1;
        t.declared = QStringLiteral("TINYINT");
    } else if (w == "single" || w == "real" || w == "float4" || w == "ieeesingle") {
        t.type = dao::dbSingle;
        t.size = 4;
        t.declared = QStringLiteral("FLOAT");
    } else if (w == "double" || w == "float" || w == "float8" || w == "number" || w == "numeric" || w == "decimal"
               || w == "ieeedouble") {
        t.type = dao::dbDouble;
        t.size = 8;
        t.declared = QStringLiteral("DOUBLE");
    } else if (w == "currency" || w == "money") {
        t.type = dao::dbCurrency;
        t.size = 8;
        // The second word sets the affinity: CURRENCY alone would be NUMERIC in SQLite, as would
        // DATETIME or BINARY below without TEXT or BLOB.
        t.declared = QStringLiteral("CURRENCY REAL");
    } else if (w == "date" || w == "datetime" || w == "time" || w == "timestamp") {
        t.type = dao::dbDate;
        t.size = 8;
        t.declared = QStringLiteral("DATETIME TEXT");
    } else if (w == "bit" || w == "yesno" || w == "logical" || w == "logical1" || w == "boolean") {
        t.type = dao::dbBoolean;
        t.size = 1;
        t.declared = QStringLiteral("YESNO INTEGER");
        t.yesNo = true;
    } else if (w == "binary" || w == "varbinary") {
        t.type = dao::dbBinary;
        // The size stays in this struct and is not part of the declared text, so a BINARY(16)
        // reads back as 255.
        t.size = size > 0 ? size : 255;
        t.declared = QStringLiteral("BINARY BLOB");
    } else if (w == "longbinary" || w == "oleobject" || w == "general" || w == "image") {
        t.type = dao::dbLongBinary;
        t.declared = QStringLiteral("BLOB");
    } else {
        return false;
    }
    *out = t;
    return true;
}

void JetTypeFromDeclared(const QString& declared, dao::Field* f)
{
    // The branches run from exact names to looser matches, so their order decides the type.
    // Attributes are left alone: a counter comes out as a plain Long.
    const QString d = declared.trimmed().toUpper();
    f->Size = 0;
    if (d.startsWith(QLatin1String("TEXT("))) {
        f->Type = dao::dbText;
        // Takes the digits between the brackets: in "TEXT(50)" the closing one is at 7, so two
        // characters from 5 give 50.
        f->Size = d.mid(5, d.indexOf(QLatin1Char(')')) - 5).toInt();
    } else if (d == QLatin1String("TEXT") || d.contains(QLatin1String("CHAR"))) {
        f->Type = dao::dbText;
        // A length in a foreign name is dropped: VARCHAR(20) also reads as 255.
        f->Size = 255;
    } else if (d == QLatin1String("LONGTEXT") || d.contains(QLatin1String("CLOB"))) {
        f->Type = dao::dbMemo;
    } else if (d == QLatin1String("TINYINT")) {
        f->Type = dao::dbByte; f->Size = 1;
    } else if (d == QLatin1String("SMALLINT")) {
        f->Type = dao::dbInteger; f->Size = 2;
    } else if (d == QLatin1String("YESNO INTEGER")) {
        f->Type = dao::dbBoolean; f->Size = 1;
    } else if (d.contains(QLatin1String("INT"))) {
        // Catches other names holding INT, such as BIGINT. TINYINT, SMALLINT and YESNO INTEGER
        // hold it too and must be tested earlier, or they would read as Long.
        f->Type = dao::dbLong; f->Size = 4;
    } else if (d == QLatin1String("FLOAT")) {
        f->Type = dao::dbSingle; f->Size = 4;
    } else if (d == QLatin1String("CURRENCY REAL")) {
        f->Type = dao::dbCurrency; f->Size = 8;
    } else if (d == QLatin1String("DATETIME TEXT") || d.startsWith(QLatin1String("DATE"))) {
        f->Type = dao::dbDate; f->Size = 8;
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("FLOA"))) {
        // FLOAT and CURRENCY REAL would match here as well, hence their exact tests above.
        f->Type = dao::dbDouble; f->Size = 8;
    } else if (d == QLatin1String("BINARY BLOB")) {
        f->Type = dao::dbBinary; f->Size = 255;
    } else if (d.contains(QLatin1String("BLOB"))) {
        f->Type = dao::dbLongBinary;
    } else if (d.isEmpty()) {
        f->Type = dao::dbText;  // no declared type: whatever is stored, read as text
        f->Size = 255;
    } else {
        // Remaining names, such as DECIMAL(10,2), are read as numbers.
        f->Type = dao::dbDouble; f->Size = 8;
    }
}

QString JetTypeName(const dao::Field& f)
{
    switch (f.Type) {
    case dao::dbBoolean: return QStringLiteral("YesNo");
    case dao::dbByte: return QStringLiteral("Byte");
    case dao::dbInteger: return QStringLiteral("Integer");
    // Counter and Long share one type value; the attribute alone separates them.
    case dao::dbLong: return (f.Attributes & dao::dbAutoIncrField) ? QStringLiteral("Counter") : QStringLiteral("Long");
    case dao::dbCurrency: return QStringLiteral("Currency");
    case dao::dbSingle: return QStringLiteral("Single");
    case dao::dbDouble: return QStringLiteral("Double");
    case dao::dbDate: return QStringLiteral("DateTime");
    case dao::dbBinary: return QStringLiteral("Binary");
    case dao::dbText: return QStringLiteral("Text");
    case dao::dbLongBinary: return QStringLiteral("LongBinary");
    case dao::dbMemo: return QStringLiteral("Memo");
    }
    return QStringLiteral("Text");
}

JetColumnType JetTypeOfField(const dao::Field& f)
{
    QString word;
    switch (f.Type) {
    case dao::dbBoolean: word = QStringLiteral("yesno"); break;
    case dao::dbByte: word = QStringLiteral("byte"); break;
    case dao::dbInteger: word = QStringLiteral("short"); break;
    case dao::dbLong: word = QStringLiteral("long"); break;
    case dao::dbCurrency: word = QStringLiteral("currency"); break;
    case dao::dbSingle: word = QStringLiteral("single"); break;
    case dao::dbDouble: word = QStringLiteral("double"); break;
    case dao::dbDate: word = QStringLiteral("datetime"); break;
    case dao::dbBinary: word = QStringLiteral("binary"); break;
    case dao::dbLongBinary: word = QStringLiteral("longbinary"); break;
    case dao::dbMemo: word = QStringLiteral("memo"); break;
    case dao::dbText: word = QStringLiteral("text"); break;
    }
    JetColumnType t;
    // A field without a size passes -1, which gives a text or binary column 255.
    JetTypeFromDdl(word, f.Size > 0 ? f.Size : -1, &t);
    return t;
}

QString JetColumnSql(const QString& name, const JetColumnType& type, bool notNull, const QString& constraints)
{
    // Doubles quotes inside a name, so that a"b becomes "a""b" and stays one identifier.
    auto quote = [](const QString& v) { return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    QString def = quote(name) + QLatin1Char(' ') + type.declared;
    // A Yes/No column is NOT NULL whatever notNull says, and a row inserted without a value for it
    // gets 0, that is No.
    if (type.yesNo) def += QStringLiteral(" NOT NULL DEFAULT 0");
    else if (notNull) def += QStringLiteral(" NOT NULL");
    // Memo columns get the collation too. It is not built into SQLite, so a connection must have
    // it registered to compare these columns.
    if (type.text) def += QStringLiteral(" COLLATE JET");
    if (!constraints.isEmpty()) def += QLatin1Char(' ') + constraints;
    // SQLite does not enforce the length in TEXT(50), so a check does: column City gets CONSTRAINT
    // "cvlen_City" CHECK (length("City")<=50). A Null passes it, and a memo, with size 0, gets
    // none.
    if (type.text && type.size > 0)
        def += QStringLiteral(" CONSTRAINT ") + quote(QStringLiteral("cvlen_") + name) + QStringLiteral(" CHECK (length(") + quote(name)
               + QStringLiteral(")<=") + QString::number(type.size) + QLatin1Char(')');
    return def;
}
