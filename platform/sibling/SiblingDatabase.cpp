/*
 * Runs parameterised statements on PostgreSQL through libpq and copies each result into a
 * SiblingRecordset, which then needs no connection. ConnectSiblingDatabase fetches the password
 * and passes it with the settings to the installed connector or to OpenPostgresConnection. Errors
 * carry the numeric codes below, and server messages are copied before the libpq object holding
 * them is released. Table and column names cannot be bound as parameters, so they have their own
 * check and quoting.
 */
#include "platform/sibling/SiblingDatabase.h"

#include "platform/AppError.h"
#include "platform/sibling/SiblingPassword.h"

#include <QRegularExpression>
#include <libpq-fe.h>

std::shared_ptr<SiblingConnection> gEmrConnection;

namespace {

const QString kSiblingSource = QStringLiteral("SiblingDatabase");
constexpr long kErrConnect = 3151;  // ODBC connection failed
constexpr long kErrQuery = 3146;    // ODBC call failed
constexpr long kErrNoCurrentRecord = 3021;
constexpr long kErrItemNotFound = 3265;

QString serverMessage(const char* text)
{
    // libpq ends its messages with a newline, which trimmed() takes off.
    return QString::fromUtf8(text ? text : "").trimmed();
}

// Owns the PGconn. Close clears the pointer after PQfinish, so the destructor can call it again
// after an explicit Close.
class PostgresConnection final : public SiblingConnection {
public:
    explicit PostgresConnection(PGconn* conn) : m_conn(conn) {}
    ~PostgresConnection() override { Close(); }

    bool IsOpen() const override { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

    std::unique_ptr<SiblingRecordset> Query(const QString& sql, const QVariantList& parameters) override
    {
        // Only a closed connection is caught here; one that was lost shows as a failed
        // PQexecParams.
        if (!m_conn)
            RaiseError(kErrQuery, QStringLiteral("The connection to the records database is closed."), kSiblingSource);
        // values owns the bytes that pointers refers to, so it must live until PQexecParams
        // returns. A null variant becomes a null pointer, which libpq sends as SQL NULL.
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        values.reserve(size_t(parameters.size()));
        for (const QVariant& p : parameters) {
            values.push_back(p.isNull() ? QByteArray() : p.toString().toUtf8());
            pointers.push_back(p.isNull() ? nullptr : values.back().constData());
        }
        const QByteArray text = sql.toUtf8();
        // Untyped text parameters: the server infers each from its column.
        PGresult* result = PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(),
                                        nullptr, nullptr, 0);
        // Only a row set counts as success: a statement that returns none, such as a plain UPDATE,
        // takes this branch as well.
        if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
            // The text belongs to the result, so it is copied before PQclear. Without a result the
            // message is the connection's.
            const QString message = result ? serverMessage(PQresultErrorMessage(result)) : serverMessage(PQerrorMessage(m_conn));
            if (result)
                PQclear(result);
            RaiseError(kErrQuery, message.isEmpty() ? QStringLiteral("The statement could not be run.") : message,
                       kSiblingSource);
        }
        const int fields = PQnfields(result), rows = PQntuples(result);
        QStringList names;
        for (int f = 0; f < fields; ++f)
            names << QString::fromUtf8(PQfname(result, f));
        std::vector<QVariantList> data;
        data.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            row.reserve(fields);
            // PQgetvalue gives an empty string for NULL as well, so PQgetisnull has to decide.
            for (int f = 0; f < fields; ++f)
                row << (PQgetisnull(result, r, f) ? QVariant()
                                                  : QVariant(QString::fromUtf8(PQgetvalue(result, r, f),
                                                                               PQgetlength(result, r, f))));
            data.push_back(std::move(row));
        }
        PQclear(result);
        return std::make_unique<SiblingRecordset>(std::move(names), std::move(data));
    }

    void Close() override
    {
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
    }

private:
    PGconn* m_conn;
};

SiblingConnector g_connector;

} // namespace

SiblingDbSettings SiblingDbSettingsFrom(const std::function<QString(const QString&, const QString&)>& read)
{
    SiblingDbSettings s;
    s.host = read(QStringLiteral("DbHost"), s.host).trimmed();
    bool ok = false;
    const int port = read(QStringLiteral("DbPort"), QString::number(s.port)).trimmed().toInt(&ok);
    // Text that is no number or is out of range, such as "70000", leaves the default port in
    // place.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    s.database = read(QStringLiteral("DbName"), s.database).trimmed();
    s.user = read(QStringLiteral("DbUser"), s.user).trimmed();
    return s;
}

SiblingRecordset::SiblingRecordset(QStringList fields, std::vector<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

void SiblingRecordset::MoveNext()
{
    // Stepping off the last row is allowed and makes EOF_() true; only a further step raises 3021.
    if (EOF_())
        RaiseError(kErrNoCurrentRecord, QStringLiteral("No current record."), kSiblingSource);
    ++m_row;
}

QVariant SiblingRecordset::Fields(int index) const
{
    // Tested before the index, so an empty record set raises 3021 even for an unknown field.
    if (EOF_())
        RaiseError(kErrNoCurrentRecord, QStringLiteral("No current record."), kSiblingSource);
    if (index < 0 || index >= m_fields.size())
        RaiseError(kErrItemNotFound, QStringLiteral("Item not found in this collection."), kSiblingSource);
    // value() yields a null QVariant when the row is shorter than the field list.
    return m_rows[m_row].value(index);
}

QVariant SiblingRecordset::Fields(const QString& name) const
{
    // An exact match wins over one that differs in case. The second pass is needed because
    // PostgreSQL folds unquoted names to lower case, so "AppID" still finds "appid".
    const qsizetype index = m_fields.indexOf(name, 0);
    if (index >= 0)
        return Fields(int(index));
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return Fields(int(i));
    RaiseError(kErrItemNotFound, QStringLiteral("Item not found in this collection."), kSiblingSource);
}

bool IsPlainSiblingIdentifier(const QString& name)
{
    // One leading character and up to 62 more make 63, PostgreSQL's usual limit for a name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

QString QuoteSiblingIdentifier(const QString& name)
{
    // The check also means that no quote character inside the name has to be doubled. "AppID"
    // comes out as "appid", quotes included.
    if (!IsPlainSiblingIdentifier(name))
        RaiseError(vbErrInvalidCall, QStringLiteral("\"%1\" is not a plain table or column name.").arg(name), kSiblingSource);
    return u'"' + name.toLower() + u'"';
}

std::shared_ptr<SiblingConnection> OpenPostgresConnection(const SiblingDbSettings& settings, const QString& password)
{
    // These arrays must outlive the connect call, since the lists below hold bare pointers into
    // them. The timeout is at least 1 because libpq takes 0 as waiting without limit.
    const QByteArray host = settings.host.toUtf8(), port = QByteArray::number(settings.port),
                     db = settings.database.toUtf8(), user = settings.user.toUtf8(), pw = password.toUtf8(),
                     timeout = QByteArray::number(std::max(1, settings.connectTimeoutSeconds));
    // Keywords and values apart: nothing in a setting can change the connection's other parameters.
    std::vector<const char*> keys{"host", "port", "dbname", "user", "connect_timeout", "client_encoding",
                                  "application_name"};
    std::vector<const char*> values{host.constData(), port.constData(), db.constData(), user.constData(),
                                    timeout.constData(), "UTF8", "Corvantile"};
    // With no password given, libpq looks in its own places, such as the user's password file.
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(pw.constData());
    }
    // libpq reads both lists in step up to a null key, so each key needs its value at the same
    // position. The final 0 in the call keeps a database name that looks like a connection string
    // from being expanded.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        RaiseError(kErrConnect, QStringLiteral("The records database cannot be reached."), kSiblingSource);
    // A failed attempt still returns an object, which holds the message and has to be released
    // with PQfinish.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = serverMessage(PQerrorMessage(conn));
        PQfinish(conn);
        RaiseError(kErrConnect,
                   QStringLiteral("The records database %1 on %2 cannot be opened: %3")
                       .arg(settings.database, settings.host, message),
                   kSiblingSource);
    }
    return std::make_shared<PostgresConnection>(conn);
}

std::shared_ptr<SiblingConnection> ConnectSiblingDatabase(const SiblingDbSettings& settings)
{
    // Read before the connector is chosen, so a failing secret store raises its error before any
    // connection is tried.
    const QString password = SiblingPassword(settings);
    return g_connector ? g_connector(settings, password) : OpenPostgresConnection(settings, password);
}

void SetSiblingConnector(SiblingConnector connector)
{
    g_connector = std::move(connector);
}
