#include "submission/modEDTPasswords.h"

#include "core/modDatabase.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QRandomGenerator>

QString DoctorsWithUserID(const QString& userId)
{
    if (userId.isEmpty())
        return {};
    // A provider's ID has one to three characters; the longer names ending
    // in "1" are other kinds of rows ("MODE" + ID, "-" + ID).
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ParamName From edtparams Where ParamValue = ? And Len(ParamName) Between 2 And 4"),
        {userId}, dao::dbOpenSnapshot);
    QString list;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Fields(0).toString();
        if (name.endsWith(QLatin1Char('1')) && !name.startsWith(QLatin1Char('-')))
            list += name.chopped(1) + QLatin1Char('!');
    }
    return list;
}

QStringList ProviderIDsOf(const QString& list)
{
    return list.split(QLatin1Char('!'), Qt::SkipEmptyParts);
}

QString NewEDTPassword()
{
    const QString digits = Today().toString(QStringLiteral("yyMMdd"));
    QRandomGenerator* random = QRandomGenerator::system();
    const auto letter = [random] { return QChar(char16_t(u'a' + random->bounded(26))); };
    QString password;
    for (QChar digit : digits) {
        password += letter();
        password += digit;
    }
    password += letter();
    return password;
}
