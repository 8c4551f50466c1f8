/*
 * Checks how the claim entry form's pick lists are worded, filled and refilled. A table of cases
 * compares the entry formatters with exact strings; the other tests prepare database tables, open
 * the form and compare the items of its boxes with the rows. Rows that the form should load by
 * itself have to be in place before it is opened, while the grid's code lists are filled by
 * calling their loaders. Several tests then change a table or an option and call one loader again,
 * so reloading is covered too. Failures the form reports gather in a shared error list, which a
 * test reads and clears.
 */
#include "claims/entry/PickListEntries.h"
#include "tests/claims/ClaimsFixture.h"

namespace {

class PickListsTest : public ClaimsTest {};

TEST_F(PickListsTest, EntryFormats)
{
    // Stands for a database column without a value. A null first name still leaves its separator:
    // "ABCDEFGH", two blanks, nothing, then " Lee" gives three blanks in a row.
    const QVariant null;
    struct Case {
        QString entry, expected;
    };
    // Doctor codes are raised to capitals and padded to eight characters. Payer numbers are filled
    // to three digits but not cut, so 7 gives 007 and 1234 stays whole. The last argument of
    // RefDocEntry puts the last name first and drops the salutation. A quick code without a fee
    // shows four blanks and 100%, whether the columns are null or empty.
    const Case cases[] = {
        {DoctorEntry("ab", "Ann", "Lee"), "AB        Ann Lee"},
        {DoctorEntry("ABCDEFGH", null, "Lee"), "ABCDEFGH   Lee"},
        {ThirdPartyEntry(7, "Acme Insurance"), "007 - Acme Insurance"},
        {ThirdPartyEntry(123, "Blue"), "123 - Blue"},
        {ThirdPartyEntry(1234, "Big"), "1234 - Big"},
        {ProvinceEntry("ON", "Ontario"), "ON - Ontario"},
        {RefDocEntry("123456", "Dr.", "John", "Smith", true), "123456 - Smith, John"},
        {RefDocEntry("123456", "Dr.", "John", "Smith", false), "123456 - Dr. John Smith"},
        {RefDocEntry("123456", null, "John", "Smith", false), "123456 -  John Smith"},
        {FacilityEntry("1234", "GH", "General"), "1234 - (GH) General"},
        {QuickCodeEntry("QC", "A001A,A007A", null, null), "QC\tA001A,A007A\t    \t100%"},
        {QuickCodeEntry("QC", "A001A", "", ""), "QC\tA001A\t    \t100%"},
        {QuickCodeEntry("Q2", "A001A", "250", 50), "Q2\tA001A\t250\t50%"},
        {DirectCodeEntry("10001", QVariant::fromValue(Currency::parse("1234.5")), "Form"), "10001\t$1,234.50\tForm"},
        {DirectCodeEntry("10002", null, "Note"), "10002\t\tNote"},
        {DiagCodeEntry("250", "Diabetes"), "250\tDiabetes"},
        {LiteralLikeText("a*b?[c]#"), "a[*]b[?][[]c][#]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry, c.expected);
}

TEST_F(PickListsTest, LoadersFillTheBoxesAndPickingKeepsTheIdentifier)
{
    // Stored in small letters on purpose: the list and the picked text below must both show "AB".
    addProvider("ab", "Ann", "Lee");
    addProvider("CD", "Carl", "Dunn");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (7, 'Zeta Payer')");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (123, 'Acme')");
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('GH', '1234', 'General')");
    exec("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('QC', 'A001A,A007A', 'N')");
    addDoctor("654321", "Dr.", "John", "Smith", "1 Main");
    frmClaim& f = openClaim();

    EXPECT_EQ(items(*f.txtDoctor), (QStringList{"AB        Ann Lee", "CD        Carl Dunn"}));
    // The three filter boxes hold the same providers behind a fixed first entry, which is also
    // their text on opening.
    for (CoolBox* filter : {f.txtDoctor1, f.txtDoctor2, f.txtDoctor3}) {
        EXPECT_EQ(items(*filter), (QStringList{"All doctors", "AB        Ann Lee", "CD        Carl Dunn"}));
        EXPECT_EQ(filter->Text(), "All doctors");
    }
    // Picking an entry leaves just the identifier in the box, still padded to eight characters:
    // "AB" and six blanks.
    f.txtDoctor->SetListIndex(0);
    EXPECT_EQ(f.txtDoctor->Text(), "AB      ");
    // Sorted by name, not by number: Acme (123) comes before Zeta Payer (7).
    EXPECT_EQ(items(*f.txtThirdParty), (QStringList{"123 - Acme", "007 - Zeta Payer"}));
    EXPECT_EQ(items(*f.txtFacility), QStringList{"1234 - (GH) General"});
    f.txtFacility->SetListIndex(0);
    EXPECT_EQ(f.txtFacility->Text(), "1234");
    EXPECT_EQ(items(*f.txtRefDoc), (QStringList{"Add New...", "654321 - Dr. John Smith"}));
    EXPECT_TRUE(f.txtProvCode->ListCount() > 0);
    f.txtProvCode->SetListIndex(0);
    EXPECT_EQ(f.txtProvCode->Text().size(), 2);
    EXPECT_EQ(items(*f.txtPayProg), (QStringList{"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"}));
    EXPECT_EQ(items(*f.txtReview), (QStringList{"Yes", "No"}));
    EXPECT_EQ(f.txtPayProg->Text(), "");
    EXPECT_EQ(f.txtReview->Text(), "");

    // The grid's code lists wait for their first opening.
    EXPECT_EQ(f.lstQuickCodes->count(), 0);
    EXPECT_EQ(f.lstServiceCodeDirect->count(), 0);
    EXPECT_EQ(f.lstDiagCodes->count(), 0);
    f.LoadQuickCodes();
    EXPECT_EQ(entries(*f.lstQuickCodes), QStringList{"QC\tA001A,A007A\t    \t100%"});

    // The option is read when the list is loaded, so a reload on the open form is enough to switch
    // the wording to last name first.
    gOptions[7] = true;
    f.LoadDoctorsOther();
    EXPECT_EQ(items(*f.txtRefDoc), (QStringList{"Add New...", "654321 - Smith, John"}));
}

TEST_F(PickListsTest, EmptyTablesGiveTheFixedEntriesOnly)
{
    frmClaim& f = openClaim();
    EXPECT_EQ(items(*f.txtRefDoc), QStringList{"Add New..."});
    EXPECT_EQ(items(*f.txtThirdParty), QStringList{});
    EXPECT_EQ(gDefaultQuickCode, "");
    // After a reload from an emptied table the entry box has no items, while a filter box keeps
    // its fixed one.
    exec("Delete From doctors");
    f.LoadDoctors();
    EXPECT_EQ(f.txtDoctor->ListCount(), 0);
    EXPECT_EQ(items(*f.txtDoctor2), QStringList{"All doctors"});
}

TEST_F(PickListsTest, ThirdPartiesByNamePrefixMatchTheTextLiterally)
{
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (1, 'Smith Co')");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (2, 'smythe')");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (3, 'S*ar')");
    // This row has a null name. It is listed when the form opens, but a search by prefix leaves it
    // out, even with an empty prefix.
    exec("Insert Into thirdparty (ThirdPartyID) Values (4)");
    frmClaim& f = openClaim();
    EXPECT_EQ(f.txtThirdParty->ListCount(), 4);  // every row, also one without a name
    struct Case {
        QString prefix;
        QStringList expected;
    };
    // The match ignores case, so "sm" finds both Smith Co and smythe. A star or question mark in
    // the prefix stands for itself, and a quote stays part of the searched text instead of ending
    // the SQL string.
    const Case cases[] = {
        {"sm", {"001 - Smith Co", "002 - smythe"}},
        {"Smi", {"001 - Smith Co"}},
        {"S*", {"003 - S*ar"}},
        {"S?", {}},
        {"x' Or '1'='1", {}},
        {"", {"003 - S*ar", "001 - Smith Co", "002 - smythe"}},
    };
    for (const Case& c : cases) {
        f.LoadThirdParty(c.prefix);
        EXPECT_EQ(items(*f.txtThirdParty), c.expected) << c.prefix.toStdString();
    }
}

TEST_F(PickListsTest, DefaultQuickCodeDirectCodesAndPlacers)
{
    // Two rows are marked as default; the form takes Q1.
    exec("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('Q1', 'A001A', 'Y')");
    exec("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('Q2', 'A007A', 'Y')");
    exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('10001', 'Note', 25)");
    frmClaim& f = openClaim();
    EXPECT_EQ(gDefaultQuickCode, "Q1");
    f.LoadServiceCodesDirect();
    f.LoadServiceCodesDirect();  // refilled, never doubled
    EXPECT_EQ(entries(*f.lstServiceCodeDirect), QStringList{"10001\t$25.00\tNote"});
    // With no default row left, a reload must empty the global instead of keeping Q1.
    exec("Update quickservcodes Set IsDefault='N'");
    f.LoadDefaultQuickCode();
    EXPECT_EQ(gDefaultQuickCode, "");

    // PL-1 occurs on two items but is listed once, and the item without a placer adds no entry.
    exec("Insert Into items (ItemID, PlacerID) Values (1, 'PL-1')");
    exec("Insert Into items (ItemID, PlacerID) Values (2, 'PL-1')");
    exec("Insert Into items (ItemID, PlacerID) Values (3, 'XY-2')");
    exec("Insert Into items (ItemID) Values (4)");
    f.txtPlacer->SetText("");
    f.LoadPlacerIDs();
    EXPECT_EQ(f.txtPlacer->ListCount(), 0);  // placers off: nothing changes
    setOption("EnablePlacer", "1");
    f.LoadPlacerIDs();
    // Sorted here because the order of the list is not part of this check.
    QStringList all = items(*f.txtPlacer);
    all.sort();
    EXPECT_EQ(all, (QStringList{"PL-1", "XY-2"}));
    // The text in the box is the search: "Y-" is found in the middle of "XY-2", and the typed text
    // must survive the reload.
    f.txtPlacer->SetText("Y-");
    f.LoadPlacerIDs();
    EXPECT_EQ(items(*f.txtPlacer), QStringList{"XY-2"});
    EXPECT_EQ(f.txtPlacer->Text(), "Y-");
}

TEST_F(PickListsTest, DiagnosticCodesLoadOnceInCodeOrder)
{
    // Inserted out of code order, so that the expected 250 before 300 shows the loader's sorting.
    exec("Insert Into diagcodes (DiagCode, Description) Values ('300', 'Anxiety')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes')");
    frmClaim& f = openClaim();
    f.LoadDiagCodes();
    EXPECT_EQ(entries(*f.lstDiagCodes), (QStringList{"250\tDiabetes", "300\tAnxiety"}));
}

TEST_F(PickListsTest, MissingTablesAreReportedAndTheOtherListsStillLoad)
{
    addProvider("AB", "Ann", "Lee");
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('GH', '1234', 'General')");
    for (const char* table : {"thirdparty", "provincodes", "quickservcodes", "doctorsother"})
        exec(QStringLiteral("Drop Table ") + QLatin1String(table));
    frmClaim& f = FormInstance<frmClaim>();
    // In the order the form loads its lists.
    const QStringList details{
        "", "LoadProvinces", "Load Default QuickCode",
        "LoadDoctorsOther\r\nSelect ProviderNum, Salutation, FName, LName From doctorsother Order By LName, FName"};
    // One report for each of the four dropped tables. This must stop the test on a mismatch, since
    // the loop below indexes the reports.
    ASSERT_EQ(errors.reports.size(), size_t(details.size()));
    for (int i = 0; i < details.size(); ++i)
        EXPECT_EQ(errors.reports[i].details, details[i]) << i;
    // Emptied so that the count after LoadFacility covers that failure alone.
    errors.clear();
    EXPECT_EQ(items(*f.txtDoctor), QStringList{"AB        Ann Lee"});
    EXPECT_EQ(items(*f.txtFacility), QStringList{"1234 - (GH) General"});
    EXPECT_EQ(f.txtPayProg->ListCount(), 6);
    EXPECT_EQ(f.txtReview->ListCount(), 2);

    // A list emptied after its query keeps its entries when the query fails.
    exec("Drop Table quickfaccodes");
    f.LoadFacility();
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_EQ(items(*f.txtFacility), QStringList{"1234 - (GH) General"});
    // The direct codes pass the failure to their caller.
    exec("Drop Table servicecodesdirect");
    // Unlike LoadFacility, which reports its failure and returns, this loader throws.
    EXPECT_THROW(f.LoadServiceCodesDirect(), AppError);
}

}  // namespace
