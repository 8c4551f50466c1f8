#pragma once
// Viewer and print cases: a reconciliation case whose print setup printer is
// a recording device, with the built-in layout of the remittance report.
#include "platform/db/Dao.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "printing/modReports.h"
#include "reconciliation/frmView.h"
#include "tests/reconciliation/ReconcileFixture.h"

class ViewerTest : public ReconcileTest {
protected:
    void SetUp() override
    {
        ReconcileTest::SetUp();
        recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
        PrinterSetupDC = recorder;
        LoadDefaultReportLayouts();
    }
    void TearDown() override
    {
        if (recorder->inDocument())
            EndPrintNoFooter();
        PrnDC.reset();
        PrinterSetupDC.reset();
        PrnPageNumbers = false;
        PrnHeaderOnEachPage = false;
        PrnTitle.clear();
        ReconcileTest::TearDown();
    }

    // Reads a file with print choices; view runs while the viewer is shown.
    LoadDataResult read(const QByteArray& content, std::function<void(frmView&)> view = {}, bool entire = false,
                        bool rejected = false)
    {
        onViewer = std::move(view);
        LoadDataInputs in;
        in.sFilePath = writeRa(QStringLiteral("PS1234.001"), content);
        in.bPrintEntire = entire;
        in.bPrintRejected = rejected;
        return LoadData(in);
    }

    void addDoctor(const QString& id, const QString& group, const QString& provider, const QString& specialty, const QString& fName,
                   const QString& lName)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {id, group, provider, specialty, fName, lName}, dao::dbFailOnError);
    }

    // Every text the last document printed, page after page.
    QStringList printedTexts() const
    {
        QStringList texts;
        for (const RecordedPage& page : recorder->lastDocument().pages)
            texts << page.texts();
        return texts;
    }

    std::shared_ptr<RecordingPrinterDC> recorder;
};
