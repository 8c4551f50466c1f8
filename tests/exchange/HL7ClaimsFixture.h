/*
 * Stores a patient, a provider, claims and items straight into the test database, and exchanges
 * bytes with the running HL7 interface over a local socket. A case fills a row struct, stores it
 * with addClaim or addItem, and calls connectService. It then checks the bytes the peer collected
 * or reads the stored columns back as text. connectService has to come before heard, because the
 * peer exists only from then on.
 */
#pragma once
// Claims and items as the HL7 service writes them (ACFlag False, no bag-label
// state yet), with a scripted service connected to the program's listener.
#include "tests/exchange/HL7Fixture.h"

#include "platform/Currency.h"

// One claims row; a null QVariant stores Null.
struct HL7ClaimRow {
    long id = 0;
    QVariant patient = 1234;
    QVariant payProg{};
    QVariant batch = QStringLiteral("000000000000");
    QVariant refDoc{};
    QVariant doctor{};
    bool completed = false;  // ACFlag
};

// One items row; a null QVariant stores Null.
struct HL7ItemRow {
    long claim = 0;
    long item = 1;
    QVariant code = QStringLiteral("A001A");
    QVariant fee = QStringLiteral("10.00");
    QVariant paid{};
    QVariant status{};
    QVariant placer = QStringLiteral("P1");
    QVariant order{};
    QVariant state = QString();  // Description1
};

class HL7ClaimsTest : public HL7Test {
protected:
    void SetUp() override
    {
        HL7Test::SetUp();
        addPatient(1234, "Ann", "O'Neil", QDate(1950, 3, 5));
        exec(QStringLiteral("Update patients Set HealthNum='1234567890', VersionCode='AB', Sex='F', "
                            "Province='ON' Where PatientID=1234"));
        exec(QStringLiteral("Insert Into doctors (DoctorID, SpecCode) Values ('D1', '00')"));
    }
    void TearDown() override
    {
        // The socket goes first, while the interface it is connected to still stands; the base
        // teardown then resets that interface.
        peer.reset();
        HL7Test::TearDown();
    }

    static void addClaim(const HL7ClaimRow& r)
    {
        exec(QStringLiteral("Insert Into claims (ClaimID, PatientID, PayProg, BatchID, RefDoc, DoctorID, ACFlag) "
                            "Values (?, ?, ?, ?, ?, ?, ?)"),
             {qlonglong(r.id), r.patient, r.payProg, r.batch, r.refDoc, r.doctor, r.completed});
    }
    static QVariant money(const QVariant& v)
    {
        // Null stays Null, so an unpaid item differs from one paid 0.00.
        return v.isNull() ? v : Currency::parse(v.toString()).toVariant();
    }
    static void addItem(const HL7ItemRow& r)
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm, FeePaid, Status, PlacerID, "
                            "OrderID, Description1) Values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {qlonglong(r.claim), qlonglong(r.item), r.code, money(r.fee), money(r.paid), r.status, r.placer,
              r.order, r.state});
    }
    static QString claimText(long id, const QString& column)
    {
        // A column name cannot be a bound value, so it is put into the SQL text. "<null>" keeps a
        // Null column apart from an empty text.
        const QVariant v = scalar(QStringLiteral("Select %1 From claims Where ClaimID=%2").arg(column).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    static bool completed(long id) { return scalar(QStringLiteral("Select ACFlag From claims Where ClaimID=%1").arg(id)).toBool(); }
    static QString itemText(long claim, long item, const QString& column)
    {
        const QVariant v = scalar(
            QStringLiteral("Select %1 From items Where ClaimID=%2 And ItemID=%3").arg(column).arg(claim).arg(item));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    static QString fee(long claim, long item)
    {
        return Currency::fromVariant(
                   scalar(QStringLiteral("Select FeeSubm From items Where ClaimID=%1 And ItemID=%2").arg(claim).arg(item)))
            .toFixed(2);
    }
    void writeClaimSql(const QByteArray& lines) { writeFile(QStringLiteral("ClaimSQL.txt"), lines); }

    // The interface listening and a service connected to it.
    void connectService()
    {
        // The port is saved before StartHL7, and the peer connects to the same number. The
        // greeting is dropped at the end, so the first heard() holds only what came after it.
        const quint16 port = FreePort();
        SetSettingOf(QStringLiteral("HL7"), QStringLiteral("Port"), QString::number(port));
        StartHL7();
        peer = std::make_unique<ServicePeer>(port);
        ASSERT_TRUE(peer->greeted());
        peer->received.clear();
    }
    // What the service heard since the last call: a keep-alive's answer
    // closes what the program sent before it.
    QByteArray heard()
    {
        // With no bytes to send, sendAndSync writes only the keep-alive and waits until the
        // received bytes end in 255. That last byte is the answer itself and is chopped: "AB"
        // followed by 255 is returned as "AB".
        EXPECT_TRUE(peer->sendAndSync({}));
        QByteArray bytes = peer->received;
        bytes.chop(1);
        peer->received.clear();
        return bytes;
    }

    std::unique_ptr<ServicePeer> peer;
};
