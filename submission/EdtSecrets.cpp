/*
 * Seals a password into text that can be stored, and opens it again, using libsodium's secret-key
 * encryption. The key is kept apart from the sealed values, in the Secrets store under KeyAccount.
 * Only Seal creates a key; Open works with the one already stored and reports failure without it.
 */
#include "submission/EdtSecrets.h"

#include "platform/AppError.h"
#include "platform/sibling/SiblingPassword.h"

#include <QByteArray>
#include <sodium.h>

namespace {

const QString kSource = QStringLiteral("EdtSecrets");
constexpr long kErrCrypto = 5;  // invalid procedure call: the library would not start

void startSodium()
{
    // sodium_init runs once; after a failure every later call raises the error without trying
    // again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        RaiseError(kErrCrypto, QStringLiteral("The encryption library could not be started."), kSource);
}

// The key as stored, or empty when none is stored or it is not a key.
QByteArray storedKey()
{
    const std::optional<QString> text = Secrets().read(EdtSecrets::KeyAccount());
    if (!text)
        return {};
    // Decoding can give any length, and the cipher reads exactly KEYBYTES, so another size counts
    // as no key.
    const QByteArray key = QByteArray::fromBase64(text->toLatin1());
    return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
}

QByteArray keyForSealing()
{
    QByteArray key = storedKey();
    if (!key.isEmpty())
        return key;
    key.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Stored before it is used: a value sealed with a key that was not kept could never be opened.
    Secrets().write(EdtSecrets::KeyAccount(), QString::fromLatin1(key.toBase64()));
    return key;
}

}  // namespace

namespace EdtSecrets {

QString KeyAccount()
{
    return QStringLiteral("edtparams-key");
}

bool IsSealed(const QString& stored)
{
    return stored.startsWith(QLatin1String(kMarker));
}

QString Seal(const QString& password)
{
    if (password.isEmpty())
        return {};
    startSodium();
    const QByteArray key = keyForSealing();
    const QByteArray plain = password.toUtf8();
    // Layout: nonce (24 bytes), tag (16), then the encrypted text. An eight-letter ASCII password
    // gives 48 bytes, or 64 base64 characters after the marker.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kMarker) + QString::fromLatin1(sealed.toBase64());
}

Opened Open(const QString& stored)
{
    // A value without the marker is handed back as it stands and counts as opened.
    if (!IsSealed(stored))
        return {stored, true};
    startSodium();
    const QByteArray key = storedKey();
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(int(qstrlen(kMarker))).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // This check keeps the size of plain below from going negative.
    if (key.isEmpty() || sealed.size() < overhead)
        return {QString(), false};
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The tag is verified first, so a wrong key or altered bytes fail here instead of giving
    // garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return {QString(), false};
    return {QString::fromUtf8(plain), true};
}

}  // namespace EdtSecrets
