// The patient window announces every save while the interface runs: a new
// patient and a changed one each write one message with the boxes as typed.
#include "tests/exchange/HL7Fixture.h"
#include "tests/patients/PatientsFixture.h"

class HL7PatientSaveTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        hl7 = std::make_unique<HL7Environment>(home());
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 35, 20)));
    }
    void TearDown() override
    {
        hl7.reset();
        PatientsTest::TearDown();
    }
    std::unique_ptr<HL7Environment> hl7;
};

TEST_F(HL7PatientSaveTest, ANewAndAChangedPatientEachWriteOneMessage)
{
    using Box = frmPatients::Box;
    frmPatients& f = typeNew({{Box::boxFName, "John"}, {Box::boxLName, "Smith"}, {Box::boxSex, "M"},
                              {Box::boxRefDoc, "123456"}});
    f.cmdOK_Click();
    ASSERT_TRUE(f.bLastSaveOk);
    const QString id = QString::number(qint64(f.lLastPatID));
    ASSERT_EQ(hl7->outboundFiles(), QStringList{"CVHL7OUTBOUND20240315143520.txt"});
    const QByteArray added = hl7->outbound(hl7->outboundFiles().first());
    EXPECT_TRUE(added.contains("@" + id.toLatin1() + "!!John!John!Smith!!M!")) << added.constData();
    EXPECT_TRUE(added.endsWith("@1!O!!123456@$\r\n")) << added.constData();

    // The stored patient changed: no question while the interface runs.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                     QVariantList{id.toLongLong()}, dao::dbOpenForwardOnly);
    f.DisplayPatient(*rs, true);
    rs.reset();
    dialogs->clear();
    f.txtFields[Box::boxLName].SetText(QStringLiteral("Stone"));
    f.cmdOK_Click();
    EXPECT_TRUE(f.bLastSaveOk);
    EXPECT_TRUE(dialogs->asked().empty());
    ASSERT_EQ(hl7->outboundFiles().size(), 2);
    EXPECT_TRUE(hl7->outbound(hl7->outboundFiles().last()).contains("!John!John!Stone!"));
    EXPECT_TRUE(hl7->errors.reports.empty());
}
