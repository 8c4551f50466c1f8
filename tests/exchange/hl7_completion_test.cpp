// The completion of the claims the HL7 service writes: the steps of one
// claim, the office's "ClaimSQL.txt", and the timer run with a scripted
// service and process list: when it runs, what it tells the service, and
// which claims it reopens.
#include "tests/exchange/HL7ClaimsFixture.h"

#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/frmCMain.h"
#include "core/modDatabase.h"

#include <QLabel>

// --- the steps of one claim ----------------------------------------------------------------------

TEST_F(HL7ClaimsTest, ClaimTypeAndBatchByTheOfficesWords)
{
    // The type and batch a claim starts with, the office's two settings, and the type and batch it
    // must end with.
    struct Case {
        const char* name;
        const char* payProg;
        const char* batch;
        const char* achcp;
        const char* acdirect;
        const char* endType;
        const char* endBatch;
    };
    // The office's words are compared without regard to case, so "PLAN" matches "plan", and
    // [empty] stands for a claim without a type. A type that matches neither word becomes Third
    // Party, and an empty one without settings becomes Direct. The batch decides whether the claim
    // is touched at all: with 000000000123 even the type stays "Acme Health".
    const Case cases[] = {
        {"the plan's secondary type pending is kept", "HCP - S", "000000000000", "", "", "HCP - S", "000000000000"},
        {"the office's plan word", "PLAN", "000000000000", "plan", "", "HCP - P", "000000000000"},
        {"[empty] for the plan, cash for direct, no type", "", "000000000000", "[empty]", "cash", "HCP - P",
         "000000000000"},
        {"no type and no settings", "", "000000000000", "", "", "Direct", "Direct"},
        {"a payer's name", "Acme Health", "000000000000", "", "", "Third Party", "thirdparty"},
        {"another batch is left alone", "Acme Health", "000000000123", "", "", "Acme Health", "000000000123"},
        {"claim entry's padded direct is left alone", "", " Direct     ", "", "", "", " Direct     "},
    };
    long id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both options are written in each case, also when empty, so that no word of the case
        // before stays in force.
        SetOption(QStringLiteral("ACHCP"), QString::fromUtf8(c.achcp));
        SetOption(QStringLiteral("ACDirect"), QString::fromUtf8(c.acdirect));
        addClaim({.id = ++id, .payProg = QString::fromUtf8(c.payProg), .batch = QString::fromUtf8(c.batch)});
        SetClaimBatchAndPayProg(QString::number(id), QString::fromUtf8(c.payProg));
        EXPECT_EQ(claimText(id, QStringLiteral("PayProg")), QString::fromUtf8(c.endType));
        EXPECT_EQ(claimText(id, QStringLiteral("BatchID")), QString::fromUtf8(c.endBatch));
    }
    // No such claim: nothing, and no error.
    SetClaimBatchAndPayProg(QStringLiteral("999"), QString());
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7ClaimsTest, TheOfficesStatementsRunLineByLineOnTheClaimAlone)
{
    // Claim 2 is the bystander. The statements say "Where 1=1", which would hit both claims if the
    // run did not limit them to the claim it was given.
    addClaim({.id = 1});
    addClaim({.id = 2});
    // Kept to check at the end that running the statements leaves the global database path as it
    // was.
    const QString dbPath = gDbPath;
    struct Case {
        const char* name;
        QByteArray file;
        const char* regNum;  // claim 1's RegNum afterwards
        const char* refLab;
    };
    // The cases build on each other, since claim 1 is not reset. That is why the third expects R2:
    // its own line ran nothing, and the value of the second case is still there. Lines may end in
    // CR LF or LF alone, and the last one needs no line end.
    const Case cases[] = {
        {"a blank second line ends the list",
         "Update claims Set RegNum='R1' Where 1=1\r\n   \r\nUpdate claims Set RefLab='9999' Where 1=1\r\n", "R1",
         "<null>"},
        {"a failing line is skipped",
         "Update nosuch Set x=1 Where 1=1\nUpdate claims Set RegNum='R2' Where 1=1\n", "R2", "<null>"},
        {"a line with a second statement runs nothing",
         "Update claims Set RegNum='R3' Where 1=1; Delete From claims Where 1=1\n", "R2", "<null>"},
        {"apostrophes in the office's text are kept", "Update claims Set RegNum='O''Hara', RefLab='12' Where 1=1",
         "O'Hara", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeClaimSql(c.file);
        RunClaimSql(QStringLiteral("1"));
        EXPECT_EQ(claimText(1, QStringLiteral("RegNum")), QString::fromUtf8(c.regNum));
        EXPECT_EQ(claimText(1, QStringLiteral("RefLab")), QString::fromUtf8(c.refLab));
        // Only the claim named is touched, and both claims are still there.
        EXPECT_EQ(claimText(2, QStringLiteral("RegNum")), "<null>");
        // The count would drop if the Delete behind the semicolon had run.
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From claims")).toInt(), 2);
    }
    EXPECT_EQ(gDbPath, dbPath);
    // No file: nothing happens.
    QFile::remove(path(QStringLiteral("ClaimSQL.txt")));
    RunClaimSql(QStringLiteral("1"));
    // The line that failed above was skipped silently; it leaves no report either.
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7ClaimsTest, FeesByTheCodesLetterAndTheFirstPlacerAndOrderForTheWholeClaim)
{
    // The schedule knows the code without its last letter. With a general fee of 0, A001A still
    // comes to 33.70, while the letter Z gives 0.00.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values ('A001', 0, 33.70)"));
    addClaim({.id = 1});
    // Item 1 has no identifiers, item 2 has the first ones, and item 3 has others but no code.
    // Item 4 has a code the schedule knows, so its unchanged fee shows that the recalculation
    // stopped at item 3 and did not merely skip it.
    addItem({.claim = 1, .item = 1, .code = "A001A", .fee = "1.00", .placer = QString(), .order = QVariant()});
    addItem({.claim = 1, .item = 2, .code = "A001Z", .fee = "1.00", .placer = "P55", .order = "O7"});
    addItem({.claim = 1, .item = 3, .code = QVariant(), .fee = "1.00", .placer = "P99", .order = "O9"});
    addItem({.claim = 1, .item = 4, .code = "A001A", .fee = "1.00"});
    RecalcItemFees(QStringLiteral("1"));
    EXPECT_EQ(fee(1, 1), "33.70");
    EXPECT_EQ(fee(1, 2), "0.00");
    // An item without a code ends the claim's recalculation.
    EXPECT_EQ(fee(1, 3), "1.00");
    EXPECT_EQ(fee(1, 4), "1.00");

    // The first placer found is P55 of item 2, and it is written to the whole claim together with
    // that item's order O7. P99 and O9 of item 3 are overwritten, although that item has no code.
    SpreadPlacerAndOrderIDs(QStringLiteral("1"));
    for (long item = 1; item <= 4; ++item) {
        EXPECT_EQ(itemText(1, item, QStringLiteral("PlacerID")), "P55") << item;
        EXPECT_EQ(itemText(1, item, QStringLiteral("OrderID")), "O7") << item;
    }
    // A claim without any code keeps its identifiers.
    addClaim({.id = 2});
    // Item 2 has P77 to offer, but with no code in the claim it must not reach item 1.
    addItem({.claim = 2, .item = 1, .code = QVariant(), .placer = QString()});
    addItem({.claim = 2, .item = 2, .code = QString(), .placer = "P77"});
    SpreadPlacerAndOrderIDs(QStringLiteral("2"));
    EXPECT_EQ(itemText(2, 1, QStringLiteral("PlacerID")), "");

    // One item with a null status and one with status 2: the null becomes 0, and the 2 has to
    // survive until the claim is marked paid.
    addItem({.claim = 2, .item = 3, .code = "A001A", .status = QVariant()});
    addItem({.claim = 2, .item = 4, .code = "A001A", .status = 2});
    ZeroNullItemStatus(QStringLiteral("2"));
    EXPECT_EQ(itemText(2, 3, QStringLiteral("Status")), "0");
    EXPECT_EQ(itemText(2, 4, QStringLiteral("Status")), "2");
    // Marking a claim paid sets the items' status to 3 and also records an amount in FeePaid. The
    // amount is compared with two decimals, so the way the database stores it does not matter.
    MarkClaimPaid(QStringLiteral("2"));
    EXPECT_EQ(itemText(2, 4, QStringLiteral("Status")), "3");
    EXPECT_EQ(Currency::fromVariant(scalar(QStringLiteral("Select FeePaid From items Where ClaimID=2 And ItemID=4")))
                  .toFixed(2),
              "10.00");
}

TEST_F(HL7ClaimsTest, PatientFieldsFillOnlyWhatIsEmptyAndTheReferrerComesBySalutation)
{
    addClaim({.id = 1, .refDoc = "DrLee"});
    // The last name is filled and the first name is an empty text, while the date of birth is not
    // set at all. Both kinds of empty have to be filled, and the given last name must stay.
    exec(QStringLiteral("Update claims Set LName='Given', FName='' Where ClaimID=1"));
    FillClaimFieldIfEmpty(QStringLiteral("1"), QStringLiteral("LName"), QStringLiteral("O'Neil"));
    FillClaimFieldIfEmpty(QStringLiteral("1"), QStringLiteral("FName"), QStringLiteral("Ann"));
    FillClaimFieldIfEmpty(QStringLiteral("1"), QStringLiteral("DOB"), QDate(1950, 3, 5));
    // Only the patient columns: anything else is ignored.
    FillClaimFieldIfEmpty(QStringLiteral("1"), QStringLiteral("RegNum"), QStringLiteral("X"));
    // A column name is accepted only as a whole. Put into an Update as it is, this text would set
    // RegNum as well as the last name, and the RegNum check below would show it.
    FillClaimFieldIfEmpty(QStringLiteral("1"), QStringLiteral("RegNum=1, LName"), QStringLiteral("X"));
    EXPECT_EQ(claimText(1, QStringLiteral("LName")), "Given");
    EXPECT_EQ(claimText(1, QStringLiteral("FName")), "Ann");
    EXPECT_EQ(ToDate(scalar(QStringLiteral("Select DOB From claims Where ClaimID=1"))), QDate(1950, 3, 5));
    EXPECT_EQ(claimText(1, QStringLiteral("RegNum")), "<null>");

    // The provider with an empty salutation is the trap for claim 2: a plain comparison with an
    // empty text would find 000000.
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation) Values ('000000', '')"));
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation) Values ('123456', 'DrLee')"));
    SetClaimRefDocBySalutation(QStringLiteral("1"), QStringLiteral("DrLee"));
    EXPECT_EQ(claimText(1, QStringLiteral("RefDoc")), "123456");
    // An empty text names nobody, also not a doctor without salutation.
    addClaim({.id = 2, .refDoc = QString()});
    SetClaimRefDocBySalutation(QStringLiteral("2"), QString());
    EXPECT_EQ(claimText(2, QStringLiteral("RefDoc")), "");
    // An unknown salutation leaves the field as it was.
    SetClaimRefDocBySalutation(QStringLiteral("2"), QStringLiteral("Nobody"));
    EXPECT_EQ(claimText(2, QStringLiteral("RefDoc")), "");
}

// --- the timer run -------------------------------------------------------------------------------

TEST_F(HL7ClaimsTest, NothingRunsWhileTheServiceProcessRuns)
{
    connectService();
    addClaim({.id = 1});
    addItem({.claim = 1});
    // The service may run under Wine, where the first text of the process names just the Wine
    // loader. The service has to be recognised by the Windows path in the second.
    hl7->processes = {{QStringLiteral("/usr/bin/wine64"), QStringLiteral("C:\\HL7\\CorvantileService.exe")}};
    CompleteHl7Claims();
    // The count is not taken over while the run is held back, so a later tick still sees a change.
    EXPECT_EQ(gLastItemCount, 0);
    EXPECT_FALSE(completed(1));
    EXPECT_EQ(heard(), "");
}

TEST_F(HL7ClaimsTest, AChangedCountCompletesBetweenStopAndGo)
{
    connectService();
    // The referrer's salutation on claim 1 is to be replaced by this provider's number during the
    // run.
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation) Values ('123456', 'DrLee')"));
    addClaim({.id = 1, .payProg = "Acme Health", .refDoc = "DrLee"});
    addClaim({.id = 2, .patient = 4321});  // no such patient
    addItem({.claim = 1, .item = 1});
    addItem({.claim = 2, .item = 1});
    // What the claims look like when the service hears each word.
    QStringList seen;
    // The hook reads claim 1 from the database at the moment each word arrives. The received bytes
    // pile up, so the latest word is recognised by the end of the text.
    peer->onReceived = [&] {
        if (peer->received.endsWith("STOP!!!") || peer->received.endsWith("GO!!!"))
            seen << claimText(1, QStringLiteral("BatchID")) + QLatin1Char('/') + claimText(1, QStringLiteral("HealthNum"));
    };
    CompleteHl7Claims();
    // The words travel over a connection, so the test waits until both have been heard before
    // comparing.
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    // At STOP the claim is still as the service left it. At GO the batch and the health number are
    // there, so the work is stored before the service may go on.
    EXPECT_EQ(seen, (QStringList{"000000000000/<null>", "thirdparty/1234567890"}));
    EXPECT_EQ(peer->received, "STOP!!!GO!!!");
    // Remembered is the number of items, and a later tick compares with it.
    EXPECT_EQ(gLastItemCount, 2);

    EXPECT_TRUE(completed(1));
    EXPECT_EQ(claimText(1, QStringLiteral("PayProg")), "Third Party");
    EXPECT_EQ(claimText(1, QStringLiteral("RefDoc")), "123456");
    EXPECT_EQ(claimText(1, QStringLiteral("LName")), "O'Neil");
    EXPECT_EQ(claimText(1, QStringLiteral("Province")), "ON");
    EXPECT_EQ(itemText(1, 1, QStringLiteral("Status")), "0");
    // Without its patient row a claim stays open, though its other steps ran.
    EXPECT_FALSE(completed(2));
    EXPECT_EQ(claimText(2, QStringLiteral("BatchID")), "Direct");
    EXPECT_EQ(claimText(2, QStringLiteral("HealthNum")), "<null>");

    // The same count again: no completion, nothing told.
    peer->received.clear();
    // Claim 2 is still open, but an open claim alone starts no run: the item count is still 2.
    CompleteHl7Claims();
    EXPECT_EQ(heard(), "");
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7ClaimsTest, ATickDuringARunsPauseDoesNothing)
{
    connectService();
    addClaim({.id = 1});
    addItem({.claim = 1});
    // Starts a second run from inside the first, while that one waits after STOP. The comparison
    // is with the whole text, so the hook acts on the first word and not again at GO. Without a
    // guard the inner run would send a STOP and GO of its own.
    peer->onReceived = [&] {
        if (peer->received == "STOP!!!")
            CompleteHl7Claims();
    };
    CompleteHl7Claims();
    ASSERT_TRUE(WaitFor([&] { return peer->received.endsWith("GO!!!"); }));
    EXPECT_EQ(peer->received, "STOP!!!GO!!!");
}

TEST_F(HL7ClaimsTest, OnlyClaimsStillOpenToCompletionAreReopened)
{
    struct Case {
        long id;
        const char* batch;
        bool reopened;
    };
    // Claims 1 and 2 have the two batches that are reopened. Claim 3 has another batch, and claim
    // 5 the padded form of Direct, which is not the same text. Claim 70000123 has the same batch
    // as claim 1, so it is its number that keeps it closed.
    const Case cases[] = {
        {1, "000000000000", true},        {2, "Direct", true}, {3, "000000000777", false},
        {70000123, "000000000000", false}, {5, " Direct     ", false},
    };
    for (const Case& c : cases) {
        // These claims start as completed, with items that have no placer.
        addClaim({.id = c.id, .batch = QString::fromLatin1(c.batch), .completed = true});
        addItem({.claim = c.id, .item = 1, .placer = QString()});
    }
    // One claim the service left open: the run goes on to the reopening.
    addClaim({.id = 9, .payProg = "HCP - P"});
    addItem({.claim = 9, .item = 1, .placer = "P9"});
    // The test connects no service; the run has to do its work without one.
    CompleteHl7Claims();
    for (const Case& c : cases)
        EXPECT_EQ(completed(c.id), !c.reopened) << c.id;
    EXPECT_TRUE(completed(9));
}

TEST_F(HL7ClaimsTest, DirectClaimsTakeTheLastInvoiceProviderAndTheirInvoiceRules)
{
    // The provider that claims without one are to receive, named by the LastInvDoc setting below.
    exec(QStringLiteral("Insert Into doctors (DoctorID, SpecCode) Values ('INV', '00')"));
    SetSettingOf(QStringLiteral("General"), QStringLiteral("LastInvDoc"), QStringLiteral("INV"));
    SetOption(QStringLiteral("AutoInvoicePrinting"), QStringLiteral("1"));
    SetOption(QStringLiteral("HL7Paid"), QStringLiteral("1"));
    SetOption(QStringLiteral("HL7Rec0"), QStringLiteral("1"));
    // PPList names the claim types whose fees are taken from the schedule; Third Party is left
    // out, so claim 3 keeps its 1.00.
    SetOption(QStringLiteral("PPList"), QStringLiteral("Direct"));
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral) Values ('A007', 25.00)"));
    addClaim({.id = 1});                                  // direct, no provider
    addClaim({.id = 2, .doctor = "D1"});                  // direct, its own provider
    addClaim({.id = 3, .payProg = "Acme Health"});        // third party: no receipt switch
    for (long id = 1; id <= 3; ++id)
        addItem({.claim = id, .code = "A007A", .fee = "1.00"});
    CompleteHl7Claims();
    EXPECT_EQ(claimText(1, QStringLiteral("DoctorID")), "INV");
    EXPECT_EQ(claimText(2, QStringLiteral("DoctorID")), "D1");
    // The third party claim had no provider either and gets the same one; claim 2 shows that a
    // provider already there is kept.
    EXPECT_EQ(claimText(3, QStringLiteral("DoctorID")), "INV");
    // Direct claims are in PPList: fees from the schedule, then paid.
    EXPECT_EQ(fee(1, 1), "25.00");
    EXPECT_EQ(fee(3, 1), "1.00");
    EXPECT_EQ(itemText(1, 1, QStringLiteral("Status")), "3");
    // Payment does not depend on PPList: claim 3 is marked paid at its own fee.
    EXPECT_EQ(itemText(3, 1, QStringLiteral("Status")), "3");
    // The queue is kept in the settings, one key per claim with the claim's number as the value.
    // Claim 3 never got a key, because the receipt switch set above does not cover its type.
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP1")), "1");
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP2")), "2");
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP3")), "<none>");
    // The run that queues an invoice does not print it.
    EXPECT_TRUE(hl7->invoices.empty());

    // The next tick prints them first: paid in full, so receipts.
    CompleteHl7Claims();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{1, 1}, {2, 1}}));
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP1")), "");

    // Without LastInvDoc a direct claim keeps no provider.
    SetSettingOf(QStringLiteral("General"), QStringLiteral("LastInvDoc"), QString());
    // The new item raises the count from 3 to 4, which is what makes the next tick run.
    addClaim({.id = 4});
    addItem({.claim = 4});
    CompleteHl7Claims();
    EXPECT_EQ(claimText(4, QStringLiteral("DoctorID")), "<null>");
}

TEST_F(HL7ClaimsTest, ARunWhoseCommitFailsIsReportedQueuesNoInvoiceAndIsDoneAgainNextTick)
{
    SetOption(QStringLiteral("AutoInvoicePrinting"), QStringLiteral("1"));
    SetOption(QStringLiteral("HL7Inv0"), QStringLiteral("1"));
    addClaim({.id = 1});  // direct: an invoice is queued once it is completed
    addItem({.claim = 1});
    connectService();
    // Another workstation reading the file when the run commits: the commit
    // cannot take the file and fails.
    gMainDb->SetBusyTimeout(0);
    auto reader = dao::Database::Open(gMainDb->Name());
    // The read has to happen inside a transaction that stays open. Closing the recordset does not
    // end it, so the file remains taken until the Rollback below.
    reader->BeginTrans();
    reader->OpenRecordset(QStringLiteral("Select Count(*) From items"), dao::dbOpenSnapshot)->Close();
    CompleteHl7Claims();
    ASSERT_EQ(hl7->errors.reports.size(), 1u);
    EXPECT_EQ(hl7->errors.last().details, QStringLiteral("CompleteHl7Claims"));
    // Cleared, so that the check after the second run sees new failures alone.
    hl7->errors.clear();
    EXPECT_FALSE(completed(1));
    // The invoice may be queued only after a successful commit; otherwise one would be printed for
    // a claim that is still open.
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP1")), "<none>");
    // The count stays at 0, which makes the next tick see 1 item as a change and do the work
    // again.
    EXPECT_EQ(gLastItemCount, 0);
    // The service was let go on all the same.
    EXPECT_TRUE(WaitFor([&] { return peer->received == "STOP!!!GO!!!"; }));

    // Ends the read and frees the file, so the same claim can now be committed.
    reader->Rollback();
    reader->Close();
    CompleteHl7Claims();
    EXPECT_TRUE(hl7->errors.reports.empty());
    EXPECT_TRUE(completed(1));
    EXPECT_EQ(SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP1")), "1");
    EXPECT_EQ(gLastItemCount, 1);
}

TEST_F(HL7ClaimsTest, TheWaitingPanelShowsTheShareDoneAndTheClaimWindowMarksItsRun)
{
    frmCMain main;
    // The panel and its label belong to the main window, so it has to be loaded before the watch
    // is attached.
    main.Load();
    addClaim({.id = 1});
    addClaim({.id = 2});
    addItem({.claim = 1});
    addItem({.claim = 2});
    // The captions the panel was painted with while the run went on.
    QStringList painted;
    // An event filter on the label that notes the caption at each paint event. A text set but
    // never painted is not noted, so the test proves what a user could see. Repaints with the same
    // caption are dropped, since their number depends on the platform.
    struct PaintWatch : QObject {
        QLabel* label;
        QStringList* texts;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && (texts->isEmpty() || texts->last() != label->text()))
                *texts << label->text();
            // False passes the event on, so the label still paints itself.
            return false;
        }
    } watch;
    watch.label = main.Label1;
    watch.texts = &painted;
    main.Label1->installEventFilter(&watch);

    frmClaim& claims = FormInstance<frmClaim>();
    // The timer is off, so the run happens when the test calls the handler and at no other time.
    EXPECT_FALSE(claims.Timer1.isEnabled());
    // The hook stands between the claim window's timer and the real run, which lets the test look
    // at InspectLoadBar while it is raised.
    main.timers->onCompleteHl7Claims = [&] {
        EXPECT_TRUE(claims.InspectLoadBar);
        CompleteHl7Claims();
    };
    claims.Timer1_Timer();
    EXPECT_FALSE(claims.InspectLoadBar);
    // Two claims commit as one run: the panel is painted before it and after it.
    EXPECT_EQ(painted, (QStringList{"Please Wait While HL7 Processes your Claims...",
                                    "Please Wait While HL7 Processes your Claims... 50%"}));
    EXPECT_TRUE(main.Picture1->isHidden());
    EXPECT_TRUE(completed(1) && completed(2));

    // A run that fails still lowers the mark; the failure is reported.
    main.timers->onCompleteHl7Claims = [] { throw std::runtime_error("lost"); };
    claims.Timer1_Timer();
    EXPECT_FALSE(claims.InspectLoadBar);
    EXPECT_EQ(hl7->errors.reports.size(), 1u);
    hl7->errors.clear();
    // Taken off while the label, the watch and its list still exist; the watch and the list are
    // destroyed before the main window.
    main.Label1->removeEventFilter(&watch);
    UnloadForm<frmClaim>();
}
