#pragma once
// The sibling database's password: kept in the desktop keyring when a secret
// service runs, otherwise in a file under $XDG_CONFIG_HOME/Norv/ that only the
// user can read. It is never shown, logged or kept among the settings.
#include "platform/sibling/SiblingDatabase.h"

#include <QString>
#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt when nothing is stored for the account; AppError when the store fails.
    virtual std::optional<QString> read(const QString& account) = 0;
    virtual void write(const QString& account, const QString& secret) = 0;
    virtual void remove(const QString& account) = 0;
};

// The keyring when a secret service answers, else the private file.
SecretStore& Secrets();
void SetSecretStore(SecretStore* store);  // not owned; nullptr restores the default choice

// A store in one file readable by the user alone (created 0600, tightened when found looser).
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString path);
    // $XDG_CONFIG_HOME/Norv/secrets (or ~/.config/Norv/secrets).
    static QString defaultPath();
    std::optional<QString> read(const QString& account) override;
    void write(const QString& account, const QString& secret) override;
    void remove(const QString& account) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The account under which the password of these settings is kept.
QString SiblingPasswordAccount(const SiblingDbSettings& settings);
// Empty when none is stored.
QString SiblingPassword(const SiblingDbSettings& settings);
void SaveSiblingPassword(const SiblingDbSettings& settings, const QString& password);
