/*
 * Turns identifiers, times and ready-made field texts into an outbound HL7 message, and decides
 * what inbound bytes and pending claims mean. The functions share no state and touch no storage:
 * settings, batch and fee row come in as arguments, and the caller acts on the returned value. For
 * a message, the stamp, control identifier and patient identifier are made first, then
 * HL7MessageText joins them with the caller's fields. ClassifyHL7Arrival serves the socket link,
 * which answers or closes by its result.
 */
#include "exchange/HL7Rules.h"

#include "claims/history/modSplit.h"
#include "core/controls/KeyMapping.h"
#include "submission/modBatch.h"

#include <QStringList>
#include <cmath>

QString HL7MessageTimeStamp(const QDateTime& when)
{
    return when.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000.0000-") +
           when.time().toString(QStringLiteral("HH:mm"));
}

QString MakeHL7ControlID(const QString& patientID, const QString& timeText)
{
    const QByteArray bytes = TextToCp1252(patientID + timeText);
    QString id;
    // Counted from 0, bytes 9 to 24 are skipped, so a text of up to 25 bytes is represented by its
    // first nine alone. "12" with "1" gives the codes 31, 32, 31 and so "313231".
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i >= 9 && i < 25)
            continue;
        id += QString::number(quint8(bytes[i]), 16).toUpper();
    }
    // With two-digit codes the 25th kept byte brings the length to 50, and the cut to 49 then
    // leaves only the first digit of that code.
    return id.size() >= 50 ? id.left(49) : id;
}

QString OutsidePatientID(const QString& hl7PatID, const QString& patientID)
{
    // "[->AB12<-]" has open 0 and close 7, so four characters from position 3 give "AB12". Without
    // both markers, patient 512 becomes "512KX".
    const qsizetype open = hl7PatID.indexOf(QStringLiteral("[->"));
    const qsizetype close = hl7PatID.indexOf(QStringLiteral("<-]"));
    if (open < 0 || close < 0)
        return patientID + QStringLiteral("KX");
    // The first "<-]" ends it; one before the opening marker gives nothing.
    const qsizetype from = open + 3;
    return close > from ? hl7PatID.mid(from, close - from) : QString();
}

double Apply777Rule(double patientID)
{
    const QString text = PatientIDText(patientID);
    if (!text.startsWith(QStringLiteral("777")))
        return patientID;
    // 77712345 leaves "12345" and gives 12345; 777 alone leaves no digits and gives 0. Reading
    // stops at the first character that is no digit.
    const QString rest = text.mid(3, 8).trimmed();
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : rest.left(digits).toDouble();
}

QString PatientIDText(double patientID)
{
    // The bound keeps the cast within qint64 and whole numbers free of an exponent; fractions,
    // larger values and NaN take the general format below.
    if (std::floor(patientID) == patientID && std::fabs(patientID) < 1e15)
        return QString::number(qint64(patientID));
    return QString::number(patientID, 'g', 15);
}

QString HL7MessageText(const HL7MessageParts& p)
{
    const QString header = QStringList{QStringLiteral("Corvantile"), QStringLiteral("Corvantile"),
                                       QStringLiteral("DRQ"),        QStringLiteral("HL7"),
                                       p.timeStamp,                  p.messageType,
                                       QStringLiteral("P05"),        p.controlID,
                                       QStringLiteral("P"),          QStringLiteral("2.3"),
                                       p.facilityNum}
                               .join(QLatin1Char('!'));
    const QString event = QStringLiteral("P05!") + p.timeStamp + QLatin1Char('!') + p.eventText;
    const QString patient = p.patientID + QLatin1Char('!') + p.patientText;
    const QString order = QStringLiteral("1!O!") + p.orderText;
    // The extra segment is joined even when empty, so such a message ends in "@$".
    return QStringList{header, event, patient, order, p.extraText}.join(QLatin1Char('@')) + QLatin1Char('$');
}

QString HL7OutboundFileName(const QDateTime& when)
{
    return QStringLiteral("CVHL7OUTBOUND") + when.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".txt");
}

HL7Arrival ClassifyHL7Arrival(const QByteArray& arrival)
{
    // The cast matters where char is signed: byte 254 would otherwise compare as -2 and never
    // match.
    if (arrival.size() == 1 && quint8(arrival[0]) == 254)
        return HL7Arrival::KeepAlive;
    if (arrival.size() == 1 && quint8(arrival[0]) == 255)
        return HL7Arrival::Answer;
    if (arrival.size() >= 2 && arrival[arrival.size() - 2] == '$')
        return HL7Arrival::Notice;
    return HL7Arrival::Close;
}

QString RemoveSpaces(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

ClaimBatchDecision DecideClaimBatch(const QString& payProg, const QString& achcp, const QString& acdirect)
{
    const QString t = RemoveSpaces(payProg);
    const QString upper = t.toUpper();
    const QString lower = t.toLower();
    const QString hcp = achcp.toLower();
    const QString direct = acdirect.toLower();
    const QString emptyWord = QStringLiteral("[empty]");
    const QString hcpP = QStringLiteral("HCP - P");
    const QString directType = QStringLiteral("Direct");

    // Each test below replaces the whole decision, so their order is the precedence and the
    // ACDirect match wins over all. An empty pay program starts as Direct, turns to pending with
    // "HCP - P" if ACHCP is "[empty]", and returns to Direct if ACDirect is "[empty]" too.
    ClaimBatchDecision d;
    // These programs go to the pending batch with no claim type decided, which the empty optional
    // tells the caller.
    if (upper == QLatin1String("HCP-P") || upper == QLatin1String("HCP-S") || upper == QLatin1String("WCB") ||
        upper == QLatin1String("RMB"))
        d = {kPendingBatchID, std::nullopt};
    else if (t.isEmpty() || upper == QLatin1String("DIRECT"))
        d = {QStringLiteral("Direct"), directType};
    else
        d = {QStringLiteral("thirdparty"), QStringLiteral("Third Party")};
    if (t.isEmpty() && hcp == emptyWord)
        d = {kPendingBatchID, hcpP};
    if (lower == hcp)
        d = {kPendingBatchID, hcpP};
    if (t.isEmpty() && direct == emptyWord)
        d = {QStringLiteral("Direct"), directType};
    if (lower == direct)
        d = {QStringLiteral("Direct"), directType};
    return d;
}

bool MayReopenHL7Claim(long claimID, const QString& batchID)
{
    if (claimID >= kCompanionKeyFirst && claimID <= kCompanionKeyLast)
        return false;
    return batchID == kPendingBatchID || batchID == QLatin1String("Direct") || batchID == QLatin1String("thirdparty");
}

bool PayProgInList(const QString& payProg, const QString& ppList)
{
    if (ppList.isEmpty())
        return false;
    // This is a case-sensitive substring test, not a comparison of entries: "HCP" is found in a
    // list holding "HCP - P".
    return payProg.isEmpty() || ppList.contains(payProg);
}

Currency CompletionFee(QChar suffix, const std::optional<FeeRow>& row)
{
    if (!row)
        return Currency();
    // Only capital letters match; a lower-case suffix falls to the default and gets 0.
    switch (suffix.unicode()) {
    case 'A':
        return row->feeGeneral.isZero() ? row->feeSpecialist : row->feeGeneral;
    case 'B':
        return row->feeAssistant;
    case 'C':
        return row->feeAna.isZero() ? row->feeNonAna : row->feeAna;
    default:
        return Currency();
    }
}

bool IsClaimPatientColumn(const QString& column)
{
    static const QStringList columns{QStringLiteral("HealthNum"), QStringLiteral("VersionCode"),
                                     QStringLiteral("Sex"),       QStringLiteral("Province"),
                                     QStringLiteral("DOB"),       QStringLiteral("FName"),
                                     QStringLiteral("LName")};
    return columns.contains(column);
}
