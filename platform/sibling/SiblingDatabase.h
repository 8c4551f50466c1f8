#pragma once
// The connection to the sibling records program's own database: statements
// with bound parameters, answered by static read-only record sets. The real
// back-end speaks to PostgreSQL; tests use the fake in FakeSiblingDatabase.h.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

// Where the sibling database is; read from the settings store (section
// "pellorand") by the caller, with these defaults. The password is never a
// setting: it lives in the secret store (SiblingPassword.h).
struct SiblingDbSettings {
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString database = QStringLiteral("nurodata");
    QString user = QStringLiteral("postgres");
    int connectTimeoutSeconds = 5;
};

inline const QString kSiblingSettingsSection = QStringLiteral("pellorand");
// Builds the settings from a reader of the settings store (key, default) -> value.
SiblingDbSettings SiblingDbSettingsFrom(const std::function<QString(const QString& key, const QString& def)>& read);

// A static, read-only result: every row read when the statement ran.
class SiblingRecordset {
public:
    SiblingRecordset(QStringList fields, std::vector<QVariantList> rows);
    bool EOF_() const { return m_row >= m_rows.size(); }
    bool BOF_() const { return m_rows.empty(); }
    void MoveFirst() { m_row = 0; }
    void MoveNext();
    long RecordCount() const { return long(m_rows.size()); }
    int FieldCount() const { return int(m_fields.size()); }
    QString FieldName(int index) const { return m_fields.value(index); }
    // Values as text, Null as a null QVariant; AppError past the end or for an unknown field.
    QVariant Fields(int index) const;
    QVariant Fields(const QString& name) const;
    void Close() { m_rows.clear(); m_row = 0; }

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    size_t m_row = 0;
};

class SiblingConnection {
public:
    virtual ~SiblingConnection() = default;
    virtual bool IsOpen() const = 0;
    // Runs a statement whose values are bound to $1, $2, ...; raises AppError
    // when it cannot run (connection lost, table or column missing).
    virtual std::unique_ptr<SiblingRecordset> Query(const QString& sql, const QVariantList& parameters = {}) = 0;
    virtual void Close() = 0;
};

// A plain identifier: a letter or "_", then letters, digits and "_", at most 63 characters.
bool IsPlainSiblingIdentifier(const QString& name);
// The identifier quoted for the sibling database, folded to lower case as an
// unquoted name would be; AppError 5 when it is not plain.
QString QuoteSiblingIdentifier(const QString& name);

// Opens a connection to PostgreSQL (password may be empty when the server needs
// none); AppError with the server's message (never the password) on failure.
std::shared_ptr<SiblingConnection> OpenPostgresConnection(const SiblingDbSettings& settings, const QString& password);

// Opens the connection with the password from the secret store, through the
// connector in force (PostgreSQL unless a test installed another).
std::shared_ptr<SiblingConnection> ConnectSiblingDatabase(const SiblingDbSettings& settings);
using SiblingConnector =
    std::function<std::shared_ptr<SiblingConnection>(const SiblingDbSettings&, const QString& password)>;
void SetSiblingConnector(SiblingConnector connector);  // empty restores PostgreSQL

// The program's connection to the sibling records database; null when none
// was opened (the merge then reads the program's own database alone).
extern std::shared_ptr<SiblingConnection> gEmrConnection;
