/*
 * Keeps the sibling database's password under an account name built from the connection settings.
 * Secrets() picks the store: one installed through SetSecretStore, else the desktop keyring
 * through libsecret, else a file in the user's configuration folder. The file holds one line per
 * account, key and secret percent-encoded with a tab between them, and each change replaces it as
 * a whole. In the keyring and file stores a missing entry is an empty optional, while a store that
 * fails raises error 75.
 */
#include "platform/sibling/SiblingPassword.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPasswordSource = QStringLiteral("Secrets");
constexpr long kErrSecretStore = 75;  // VB's path/file access error

[[noreturn]] void storeFailed(const QString& what)
{
    RaiseError(kErrSecretStore, what, kPasswordSource);
}

const SecretSchema* schema()
{
    // With SECRET_SCHEMA_NONE the schema name takes part in the lookup, so changing it or the
    // attribute name would hide entries already stored. The null entry ends the attribute list.
    static const SecretSchema s = {"org.norv.Corvantile.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Frees the error and sets the caller's pointer to null, so the message can be taken only once. A
// null error gives an empty text.
QString takeError(GError*& error)
{
    const QString message = error && error->message ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    error = nullptr;
    return message;
}

class KeyringStore final : public SecretStore {
public:
    // Only asks the session bus when there is one, so nothing tries to start a bus.
    static bool available()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        // The message is dropped on purpose: a keyring that does not answer only means that the
        // file store is used.
        takeError(error);
        if (!service)
            return false;
        g_object_unref(service);
        return true;
    }

    std::optional<QString> read(const QString& account) override
    {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", account.toUtf8().constData(),
                                                    nullptr);
        // Tested before the secret, because a null secret alone just means there is no such entry.
        if (error)
            storeFailed(QStringLiteral("The keyring could not be read: %1").arg(takeError(error)));
        if (!secret)
            return std::nullopt;
        QString value = QString::fromUtf8(secret);
        // Unlike g_free, this wipes the memory before releasing it.
        secret_password_free(secret);
        return value;
    }

    void write(const QString& account, const QString& secret) override
    {
        GError* error = nullptr;
        const QByteArray label = QStringLiteral("Corvantile: %1").arg(account).toUtf8();
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.toUtf8().constData(),
                                   nullptr, &error, "account", account.toUtf8().constData(), nullptr);
        if (error)
            storeFailed(QStringLiteral("The keyring could not be written: %1").arg(takeError(error)));
    }

    void remove(const QString& account) override
    {
        GError* error = nullptr;
        // Clearing an account that has no entry sets no error and passes silently.
        secret_password_clear_sync(schema(), nullptr, &error, "account", account.toUtf8().constData(), nullptr);
        if (error)
            storeFailed(QStringLiteral("The keyring could not be written: %1").arg(takeError(error)));
    }
};

SecretStore* g_store = nullptr;

QByteArray encode(const QString& s)
{
    // Encoding leaves no tab or line break in the text, which keeps the line format unambiguous: a
    // tab becomes "%09".
    return QUrl::toPercentEncoding(s);
}

QString decode(const QByteArray& s)
{
    return QUrl::fromPercentEncoding(s);
}

} // namespace

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

QString FileSecretStore::defaultPath()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Norv/secrets");
}

std::optional<QString> FileSecretStore::read(const QString& account)
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    // Usually the file has not been created yet, which counts as having no entry.
    if (::lstat(name.constData(), &st) != 0)
        return std::nullopt;
    // lstat looks at the link itself, so a symbolic link is refused here too.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        storeFailed(QStringLiteral("The secret file %1 is not the user's own file.").arg(m_path));
    // 077 covers the rights of group and others: 0644 leaves 044, so the file is set to 0600.
    if ((st.st_mode & 077) != 0)
        ::chmod(name.constData(), 0600);
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        storeFailed(QStringLiteral("The secret file %1 cannot be read: %2").arg(m_path, f.errorString()));
    const QByteArray key = encode(account);
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        const qsizetype tab = line.indexOf('\t');
        // A line without a tab, or with nothing before it, is skipped; the first line with the key
        // wins.
        if (tab > 0 && line.left(tab) == key)
            return decode(line.mid(tab + 1));
    }
    return std::nullopt;
}

namespace {

// Rewrites the file with the account set to secret (or removed), through a
// private temporary file renamed into place, so it is never readable by others.
void rewrite(const QString& path, const QString& account, const std::optional<QString>& secret)
{
    ownerfiles::MakeOwnerFolder(QFileInfo(path).absolutePath());
    QByteArray content;
    const QByteArray key = encode(account);
    {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                const QByteArray line = f.readLine().trimmed();
                const qsizetype tab = line.indexOf('\t');
                // Other accounts' lines are carried over still encoded. The account's old line is
                // left out, so it never has two once the new one is added at the end.
                if (tab > 0 && line.left(tab) != key)
                    content += line + '\n';
            }
        }
    }
    if (secret)
        content += key + '\t' + encode(*secret) + '\n';
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the file in a single step.
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(temp.constData());
    // O_EXCL insists on creating the file anew; a leftover from an interrupted run would make it
    // fail, hence the unlink before it.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        storeFailed(QStringLiteral("The secret file %1 cannot be written.").arg(path));
    // The umask can take bits away from the mode given to open, so the mode is set once more
    // exactly.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < content.size()) {
        // write may accept only part of the content; done marks where the next round goes on.
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // The content reaches the disk before the rename makes it current. fsync and close stand first
    // in their conditions, so both run even after an earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Until the rename succeeds the old file is untouched, so a failure loses only the temporary
    // file.
    if (!ok || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        storeFailed(QStringLiteral("The secret file %1 cannot be written.").arg(path));
    }
}

} // namespace

void FileSecretStore::write(const QString& account, const QString& secret)
{
    rewrite(m_path, account, secret);
}

void FileSecretStore::remove(const QString& account)
{
    // Without a file there is nothing to remove, and rewriting would create an empty one.
    if (QFileInfo::exists(m_path))
        rewrite(m_path, account, std::nullopt);
}

SecretStore& Secrets()
{
    if (g_store)
        return *g_store;
    // Asked once per process, so the choice between keyring and file does not change while the
    // program runs.
    static const bool keyring = KeyringStore::available();
    if (keyring) {
        static KeyringStore store;
        return store;
    }
    // The file follows XDG_CONFIG_HOME as it is now.
    static std::unique_ptr<FileSecretStore> file;
    // A changed path replaces the object, which ends references returned earlier; fetch the store
    // anew for each use.
    if (!file || file->path() != FileSecretStore::defaultPath())
        file = std::make_unique<FileSecretStore>(FileSecretStore::defaultPath());
    return *file;
}

void SetSecretStore(SecretStore* store)
{
    g_store = store;
}

QString SiblingPasswordAccount(const SiblingDbSettings& settings)
{
    // The default settings give "sibling-db:postgres@localhost:5432/nurodata". Changing any of the
    // four parts therefore looks for a different entry.
    return QStringLiteral("sibling-db:%1@%2:%3/%4")
        .arg(settings.user, settings.host)
        .arg(settings.port)
        .arg(settings.database);
}

QString SiblingPassword(const SiblingDbSettings& settings)
{
    // No entry gives an empty password, which OpenPostgresConnection leaves out of its parameters.
    return Secrets().read(SiblingPasswordAccount(settings)).value_or(QString());
}

void SaveSiblingPassword(const SiblingDbSettings& settings, const QString& password)
{
    // Saving an empty password deletes the entry instead of storing an empty one.
    if (password.isEmpty())
        Secrets().remove(SiblingPasswordAccount(settings));
    else
        Secrets().write(SiblingPasswordAccount(settings), password);
}
