// What completed HL7 claims print by themselves: the invoice queue of
// section "AIP" and the two-pass bag labels of the service's orders.
#include "tests/exchange/HL7ClaimsFixture.h"
#include "tests/support/RecordingPrinter.h"

namespace {

QStringList Queue()
{
    QStringList slots;
    for (int n = 1; n <= 4; ++n)
        slots << SettingOf(QStringLiteral("AIP"), QStringLiteral("AIP") + QString::number(n));
    return slots;
}

// Writes just the slots it is given, list index 0 going to AIP1; later slots keep what they held.
// A test that wants a later slot empty has to pass "" for it.
void SetQueue(const QStringList& slots)
{
    for (int n = 0; n < slots.size(); ++n)
        SetSettingOf(QStringLiteral("AIP"), QStringLiteral("AIP") + QString::number(n + 1), slots[n]);
}

}  // namespace

class HL7PrintsTest : public HL7ClaimsTest {
protected:
    // The three claims are completed and each has one item of 50.00 with nothing paid, so a print
    // of one of them is recorded with invoice type 0. A test that needs another type adds its own
    // claim.
    void SetUp() override
    {
        HL7ClaimsTest::SetUp();
        for (long id : {17, 18, 19}) {
            addClaim({.id = id, .batch = "Direct", .completed = true});
            addItem({.claim = id, .fee = "50.00", .paid = "0.00"});
        }
    }
};

TEST_F(HL7PrintsTest, TheQueueFillsItsFirstFreeSlotAndHoldsAClaimOnce)
{
    SetQueue({"17"});
    QueueAutoInvoice(QStringLiteral("18"));
    EXPECT_EQ(Queue(), (QStringList{"17", "18", "<none>", "<none>"}));
    // Claim 17 already stands in the first slot, so queueing it again changes nothing, not even
    // its place.
    QueueAutoInvoice(QStringLiteral("17"));
    EXPECT_EQ(Queue(), (QStringList{"17", "18", "<none>", "<none>"}));
    // A slot holding "0" is free.
    SetQueue({"17", "0", "19"});
    QueueAutoInvoice(QStringLiteral("18"));
    EXPECT_EQ(Queue(), (QStringList{"17", "18", "19", "<none>"}));
    QueueAutoInvoice(QStringLiteral("19"));
    EXPECT_EQ(Queue(), (QStringList{"17", "18", "19", "<none>"}));

    PrintQueuedInvoices();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{17, 0}, {18, 0}, {19, 0}}));
    EXPECT_EQ(Queue(), (QStringList{"", "", "", "<none>"}));
}

TEST_F(HL7PrintsTest, AGapLeftByAFailedPassStopsThePassUntilTheFirstSlotIsFilled)
{
    SetQueue({"", "17"});
    // The pass reads from the first slot and stops at an empty one, so claim 17 in the second slot
    // is not reached. Queueing 18 fills the first slot, and the next pass then runs through both.
    PrintQueuedInvoices();
    EXPECT_TRUE(hl7->invoices.empty());
    QueueAutoInvoice(QStringLiteral("18"));
    EXPECT_EQ(Queue(), (QStringList{"18", "17", "<none>", "<none>"}));
    PrintQueuedInvoices();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{18, 0}, {17, 0}}));
    // Queued twice across the gap, printed once.
    hl7->invoices.clear();
    SetQueue({"", "17"});
    // With the first slot free, 17 goes there although the second slot holds it too. Had the
    // duplicate been noticed, the first slot would have stayed empty and the pass would have
    // printed nothing. One print and two emptied slots show that the pass itself handles the
    // repeated claim.
    QueueAutoInvoice(QStringLiteral("17"));
    PrintQueuedInvoices();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{17, 0}}));
    EXPECT_EQ(Queue(), (QStringList{"", "", "<none>", "<none>"}));
}

TEST_F(HL7PrintsTest, AReceiptWhenPaidInFullAndAClaimWithoutPlacerWaits)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> items;  // billed, paid
        long invType;
    };
    // The last value is the expected invoice type, decided by the totals of a claim's items. 30.00
    // + 20.00 billed and as much paid gives 1; 50.00 against nothing gives 0. With 49.60 paid the
    // 0.40 left rounds away and gives 1, and so does a claim whose amounts are Null.
    const Case cases[] = {
        {"paid in full", {{"30.00", "30.00"}, {"20.00", "20.00"}}, 1},
        {"nothing paid", {{"50.00", "0.00"}}, 0},
        {"short by cents that round away", {{"50.00", "49.60"}}, 1},
        {"no amounts at all", {{nullptr, nullptr}}, 1},
    };
    // Numbered from 101 on, clear of the claims 17 to 19 of SetUp.
    long id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl7->invoices.clear();
        addClaim({.id = ++id, .batch = "Direct", .completed = true});
        long item = 0;
        // A null pointer becomes an invalid QVariant, which stores Null and not an amount of zero.
        for (const auto& [billed, paid] : c.items)
            addItem({.claim = id, .item = ++item, .fee = billed ? QVariant(QString::fromLatin1(billed)) : QVariant(),
                     .paid = paid ? QVariant(QString::fromLatin1(paid)) : QVariant()});
        QueueAutoInvoice(QString::number(id));
        PrintQueuedInvoices();
        EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{id, c.invType}}));
    }

    // A claim still waiting for a placer stays queued, at the front, and
    // prints once it has one; a deleted claim leaves the queue unprinted.
    hl7->invoices.clear();
    // Claim 18 already has an item with a placer from SetUp; this second item without one is
    // enough to hold the whole claim back.
    addItem({.claim = 18, .item = 2, .placer = QString()});
    exec(QStringLiteral("Delete From claims Where ClaimID=19"));
    SetQueue({"17", "18", "19"});
    PrintQueuedInvoices();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{17, 0}}));
    EXPECT_EQ(Queue(), (QStringList{"18", "", "", "<none>"}));
    exec(QStringLiteral("Update items Set PlacerID='P18' Where ClaimID=18"));
    PrintQueuedInvoices();
    EXPECT_EQ(hl7->invoices, (std::vector<PrintedInvoice>{{17, 0}, {18, 0}}));
    EXPECT_EQ(Queue(), (QStringList{"", "", "", "<none>"}));
}

TEST_F(HL7PrintsTest, TheBagLabelCodesAreTheListBeforeItsFirstGap)
{
    // SC3 is left out on purpose: the list ends at the first missing number, so the code in SC4
    // does not count. The comparison is by exact case, and an empty code is no bag code.
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001A"));
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC2"), QStringLiteral("G002A"));
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC4"), QStringLiteral("G004A"));
    EXPECT_TRUE(IsBagLabelCode(QStringLiteral("G001A")));
    EXPECT_TRUE(IsBagLabelCode(QStringLiteral("G002A")));
    EXPECT_FALSE(IsBagLabelCode(QStringLiteral("G004A")));
    EXPECT_FALSE(IsBagLabelCode(QStringLiteral("g001a")));
    EXPECT_FALSE(IsBagLabelCode(QString()));
}

TEST_F(HL7PrintsTest, AnOrdersBagCodesWaitOnceThenPrintOneLabelAndAreDone)
{
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001A"));
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC2"), QStringLiteral("G002A"));
    addClaim({.id = 1, .patient = 1234, .completed = true});
    // The item holds its code in lower case while the setting is in capitals. The pass still takes
    // it as a bag code, although IsBagLabelCode by itself tells the cases apart.
    addItem({.claim = 1, .item = 1, .code = "g001a", .placer = "LAB7"});
    addItem({.claim = 1, .item = 2, .code = "G002A", .placer = "LAB7"});
    addItem({.claim = 1, .item = 3, .code = "A007A", .placer = "LAB7"});
    addItem({.claim = 1, .item = 4, .code = QVariant(), .placer = "LAB7"});
    addItem({.claim = 1, .item = 5, .code = "G001A", .placer = QString()});
    addItem({.claim = 1, .item = 6, .code = "G001A", .placer = "LAB8", .state = QVariant()});
    const auto states = [&] {
        QStringList s;
        for (long item = 1; item <= 6; ++item)
            s << itemText(1, item, QStringLiteral("Description1"));
        return s;
    };

    PrintHL7BagLabels();
    EXPECT_TRUE(hl7->bags.empty());
    // Bag codes wait, a plain code is done unprinted, an uncoded item, an item
    // without placer and a Null state are left alone.
    EXPECT_EQ(states(), (QStringList{"waiting", "waiting", "done", "", "", "<null>"}));

    // The second pass finds two waiting items of LAB7 and prints one label for the order. It then
    // marks the order's items done, the uncoded fourth one included. The fifth has no placer and
    // the sixth has a Null state under another placer, so both stay as they were.
    PrintHL7BagLabels();
    ASSERT_EQ(hl7->bags.size(), 1u);
    EXPECT_EQ(hl7->bags[0].placer, "LAB7");
    EXPECT_EQ(hl7->bags[0].patient, "1234");
    EXPECT_TRUE(hl7->bags[0].recordMode);
    EXPECT_FALSE(gBagFromClaim);
    EXPECT_EQ(states(), (QStringList{"done", "done", "done", "done", "", "<null>"}));

    PrintHL7BagLabels();
    EXPECT_EQ(hl7->bags.size(), 1u);
}

TEST_F(HL7PrintsTest, AFailedLabelStaysWaitingForTheNextPass)
{
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001A"));
    addClaim({.id = 1, .completed = true});
    addItem({.claim = 1, .item = 1, .code = "G001A", .placer = "LAB7", .state = "waiting"});
    addItem({.claim = 1, .item = 2, .code = "G001A", .placer = "LAB7", .state = "waiting"});
    // The recorder still notes the attempt but reports failure, so bags counts tries and not
    // labels. The items begin as "waiting", which spares the test the first of the two passes.
    hl7->bagPrints = false;
    PrintHL7BagLabels();
    // One try for the order, not one per item.
    EXPECT_EQ(hl7->bags.size(), 1u);
    EXPECT_EQ(itemText(1, 1, QStringLiteral("Description1")), "waiting");
    EXPECT_EQ(itemText(1, 2, QStringLiteral("Description1")), "waiting");
    hl7->bagPrints = true;
    PrintHL7BagLabels();
    EXPECT_EQ(hl7->bags.size(), 2u);
    EXPECT_EQ(itemText(1, 2, QStringLiteral("Description1")), "done");
}

TEST_F(HL7PrintsTest, AnUnchangedCountRunsOnlyTheBagPass)
{
    connectService();
    SetOption(QStringLiteral("AutoBag"), QStringLiteral("1"));
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001A"));
    addClaim({.id = 1, .completed = true});
    addItem({.claim = 1, .item = 1, .code = "G001A", .placer = "LAB7"});
    // Setting the last count to the present number of items makes CompleteHl7Claims see no new
    // ones. The bag pass has to run all the same: the first call moves the item to "waiting", the
    // second prints and sets "done", and heard() stays empty throughout.
    gLastItemCount = long(scalar(QStringLiteral("Select Count(*) From items")).toLongLong());
    CompleteHl7Claims();
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(itemText(1, 1, QStringLiteral("Description1")), "waiting");
    CompleteHl7Claims();
    EXPECT_EQ(hl7->bags.size(), 1u);
    EXPECT_EQ(itemText(1, 1, QStringLiteral("Description1")), "done");
    EXPECT_EQ(heard(), "");
}

// The program's own printers behind the queue and the bag pass: claim
// entry's invoice on the print setup's printer, the bag label on the bag
// printer in record mode for the claim's patient.
TEST_F(HL7PrintsTest, TheProgramsOwnInvoiceAndBagLabelPrint)
{
    // Takes away the recording functions of the fixture so that the program's own printing runs;
    // output is then caught one level lower, by the installed printer.
    SetHL7Printers({});
    InstalledRecordingPrinter printer(QStringLiteral("Office"));
    SetOption(QStringLiteral("BagPrinter"), QStringLiteral("Office"));
    SetSettingOf(QStringLiteral("General"), QStringLiteral("LastBagDoctor"), QStringLiteral("D1"));
    SetSettingOf(QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001B"));
    exec(QStringLiteral("Update claims Set DoctorID='D1' Where ClaimID=17"));
    exec(QStringLiteral("Update claims Set PatientID=1234"));
    addItem({.claim = 17, .item = 2, .code = "G001B", .placer = "LAB17", .state = "waiting"});
    // Runs after the second item is added, so both items of claim 17 share one placer. The bag
    // item already waits, and a single pass is enough to print.
    exec(QStringLiteral("Update items Set PlacerID='LAB17' Where ClaimID=17"));

    QueueAutoInvoice(QStringLiteral("17"));
    PrintQueuedInvoices();
    ASSERT_EQ(printer.recorder->documents().size(), 1u);
    EXPECT_EQ(printer.recorder->lastDocument().pages.at(0).texts().value(0), "Invoice");

    PrintHL7BagLabels();
    ASSERT_EQ(printer.recorder->documents().size(), 2u);
    EXPECT_TRUE(printer.recorder->lastDocument().ended);
    EXPECT_TRUE(printer.recorder->lastDocument().pages.at(0).texts().join(QLatin1Char('\n')).contains("O'Neil"));
    EXPECT_EQ(itemText(17, 2, QStringLiteral("Description1")), "done");
    EXPECT_FALSE(gBagFromClaim);
    EXPECT_TRUE(hl7->errors.reports.empty());
}
