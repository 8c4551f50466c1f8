// The rules of the appointment prints without database or printer: the day
// sheet's column widths, the list cells, the rejected list's cells and the
// print-range dialog's time rows.
#include "appointments/book/AppPrintRules.h"

#include <gtest/gtest.h>

namespace {

// Builds a layout in which position, ID and name agree, so "H3" in a result points to position 3.
// The entries of `off` index the vector directly and have to be below `size`.
std::vector<AppColumnRecord> LayoutRecords(int size, std::initializer_list<int> off)
{
    std::vector<AppColumnRecord> layout(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        layout[size_t(i)].ID = i;
        layout[size_t(i)].Name = QStringLiteral("H%1").arg(i);
        layout[size_t(i)].Print = true;
    }
    for (int p : off)
        layout[size_t(p)].Print = false;
    return layout;
}

// Writes each column as position:width on one line, so one comparison covers the choice, the order
// and the widths of the columns. No columns give an empty string.
QString Widths(const std::vector<DaySheetColumn>& columns)
{
    QStringList out;
    for (const DaySheetColumn& c : columns)
        out << QStringLiteral("%1:%2").arg(c.position).arg(c.width);
    return out.join(QLatin1Char(' '));
}

TEST(DaySheetColumnsRule, UnprintedWidthIsSharedAmongThePrintedStretchingColumns)
{
    // Positions 3 and 4 start at 160 and position 7 at 180; these stretch, the others are fixed.
    // With 8 and 9 off, 200 is shared by three: 66.7 rounds to 67, giving 227, 227 and 247. With 4
    // off, 160 is shared by two: 240 and 260. With 3, 4 and 7 all off there is nothing to stretch
    // and the width stays unused. Positions a short layout lacks are not shared out: size 4 with
    // none off leaves position 3 at 160.
    const struct {
        int size;
        std::initializer_list<int> off;
        const char* widths;
    } cases[] = {
        {10, {8, 9}, "0:100 1:40 3:227 4:227 5:60 6:100 7:247"},
        {10, {4}, "0:100 1:40 3:240 5:60 6:100 7:260 8:100 9:100"},
        {10, {3, 4, 7}, "0:100 1:40 5:60 6:100 8:100 9:100"},
        {10, {}, "0:100 1:40 3:160 4:160 5:60 6:100 7:180 8:100 9:100"},
        // Position 2 never prints, whatever its switch says.
        {10, {2, 0}, "1:40 3:193 4:193 5:60 6:100 7:213 8:100 9:100"},
        // A shorter layout prints the positions it has; a longer one only 0 to 9.
        {4, {}, "0:100 1:40 3:160"},
        {4, {1}, "0:100 3:200"},
        {12, {8}, "0:100 1:40 3:193 4:193 5:60 6:100 7:213 9:100"},
        {0, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Widths(DaySheetColumns(LayoutRecords(c.size, c.off))), QLatin1String(c.widths)) << c.widths;
}

TEST(DaySheetColumnsRule, HeadersAreTheLayoutNamesButLenForTheLength)
{
    const std::vector<DaySheetColumn> columns = DaySheetColumns(LayoutRecords(10, {}));
    QStringList headers;
    for (const DaySheetColumn& c : columns)
        headers << c.header;
    // H1 is replaced by "Len." and H2 is absent because position 2 is left out of the print.
    EXPECT_EQ(headers, QStringList({"H0", "Len.", "H3", "H4", "H5", "H6", "H7", "H8", "H9"}));
}

TEST(ProviderListRule, ACommaIsAppendedAndBlanksAroundIdsAreDropped)
{
    // `after` is the caller's own string, which the split changes. "A1" becomes "A1,", so the last
    // part is empty, and callers have to expect an empty id at the end. A list that already ends
    // in a comma gets no second one.
    const struct {
        const char* given;
        const char* after;
        QStringList ids;
    } cases[] = {
        {"A1", "A1,", {"A1", ""}},
        {" A1 , B2,", " A1 , B2,", {"A1", "B2", ""}},
        {"", ",", {"", ""}},
    };
    for (const auto& c : cases) {
        QString docs = QString::fromLatin1(c.given);
        // The ids are trimmed, but the string itself keeps its blanks.
        EXPECT_EQ(SplitProviderList(docs), c.ids) << c.given;
        EXPECT_EQ(docs, QLatin1String(c.after));
    }
    // Both ends are included, and 2024 is a leap year: 28 February, 29 February and 1 March.
    EXPECT_EQ(PrintDates(QDate(2024, 2, 28), QDate(2024, 3, 1)).size(), 3u);
    // A reversed range gives no dates and is not swapped.
    EXPECT_TRUE(PrintDates(QDate(2024, 3, 2), QDate(2024, 3, 1)).empty());
    EXPECT_EQ(AppPrintOrderBy(1), QStringLiteral("PatientName Asc"));
    // Every value tried other than 1 falls back to the time order, where the longer of two
    // appointments at the same time comes first.
    for (long order : {0L, 2L, -1L})
        EXPECT_EQ(AppPrintOrderBy(order), QStringLiteral("AppTime Asc,AppLength Desc")) << order;
}

// A patient with every field filled; the tests copy it and clear single fields, so each case
// differs from the full row in what it names.
PrintPatient Patient()
{
    PrintPatient p;
    // `found` tells a stored row with empty fields from no row at all, and the two print
    // differently.
    p.found = true;
    p.lastName = QStringLiteral("Roe");
    p.firstName = QStringLiteral("Ann");
    p.healthNum = QStringLiteral("1234567890");
    p.versionCode = QStringLiteral("AB");
    p.dob = QStringLiteral("1970-05-04");
    p.sex = QStringLiteral("F");
    p.refDoc = QStringLiteral("012345");
    p.homePhone = QStringLiteral("(416) 555-1212");
    p.address = QStringLiteral("1 Main St");
    p.city = QStringLiteral("Toronto");
    p.province = QStringLiteral("ON");
    return p;
}

TEST(AppListCellsRule, BillingAndInformationCellsByWhatThePatientRowHolds)
{
    const PrintPatient full = Patient();
    PrintPatient noHealth = full;
    noHealth.healthNum.clear();
    noHealth.versionCode.clear();
    PrintPatient versionOnly = noHealth;
    // A version code without a health number is not printed: its row equals the one with neither.
    versionOnly.versionCode = QStringLiteral("AB");
    PrintPatient noVersion = full;
    noVersion.versionCode.clear();
    PrintPatient noDob = full;
    noDob.dob.clear();
    PrintPatient empty;
    // A found row with nothing in it still prints its punctuation, "[7] , " and "[, ,]", where a
    // missing row falls back on the booked name.
    empty.found = true;
    const PrintPatient missing;
    const ListAppointment seven{QStringLiteral(" 9:00 am"), 7, QStringLiteral("Booked Name"), 2, QStringLiteral("knee")};
    // Status 1 and the note "n" are set on purpose: the expected information row shows that
    // neither is printed for a typed name.
    const ListAppointment typed{QStringLiteral(" 9:00 am"), 0, QStringLiteral("Walk In"), 1, QStringLiteral("n")};
    const ListAppointment pasted{QStringLiteral(" 9:00 am"), 7, QStringLiteral("Booked\tName"), 4, QStringLiteral("a\tb")};
    // A TAB divides the cells in `row`. The information rows have two in a row before the notes
    // because of a narrow blank column there. A missing health number leaves " [1970-05-04]" with
    // its leading blank, and a missing birth date drops the brackets as well.
    const struct {
        AppListKind kind;
        const ListAppointment* app;
        const PrintPatient* patient;
        bool patientColumn;
        const char* row;
    } cases[] = {
        {AppListKind::Billing, &seven, &full, true,
         " 9:00 am\t[7] Roe, Ann\t1234567890AB\t1970-05-04\tF\t012345"},
        {AppListKind::Information, &seven, &full, true,
         " 9:00 am\t[7] Roe, Ann\t1234567890AB [1970-05-04]\t(416) 555-1212 [1 Main St, Toronto,ON]\t\t[Confirmed] knee"},
        {AppListKind::Billing, &seven, &noHealth, true, " 9:00 am\t[7] Roe, Ann\t\t1970-05-04\tF\t012345"},
        {AppListKind::Information, &seven, &noHealth, true,
         " 9:00 am\t[7] Roe, Ann\t [1970-05-04]\t(416) 555-1212 [1 Main St, Toronto,ON]\t\t[Confirmed] knee"},
        {AppListKind::Billing, &seven, &versionOnly, true, " 9:00 am\t[7] Roe, Ann\t\t1970-05-04\tF\t012345"},
        {AppListKind::Billing, &seven, &noVersion, true, " 9:00 am\t[7] Roe, Ann\t1234567890\t1970-05-04\tF\t012345"},
        {AppListKind::Information, &seven, &noDob, true,
         " 9:00 am\t[7] Roe, Ann\t1234567890AB\t(416) 555-1212 [1 Main St, Toronto,ON]\t\t[Confirmed] knee"},
        {AppListKind::Information, &seven, &empty, true, " 9:00 am\t[7] , \t\t [, ,]\t\t[Confirmed] knee"},
        // The patient row is gone: the booked name, the appointment's own notes.
        {AppListKind::Billing, &seven, &missing, true, " 9:00 am\t[7] Booked Name\t\t\t\t"},
        {AppListKind::Information, &seven, &missing, true, " 9:00 am\t[7] Booked Name\t\t\t\t[Confirmed] knee"},
        // A TAB typed or pasted into a text moves no cell.
        {AppListKind::Information, &pasted, &missing, true, " 9:00 am\t[7] Booked Name\t\t\t\t[Seen] a b"},
        // A typed name only.
        {AppListKind::Billing, &typed, &missing, true, " 9:00 am\t0 Walk In\t\t\t\t"},
        {AppListKind::Information, &typed, &missing, true, " 9:00 am\t0 Walk In\t\t\t\t"},
        // The patient column not printed: the time alone.
        {AppListKind::Billing, &seven, &full, false, " 9:00 am"},
        {AppListKind::Information, &typed, &missing, false, " 9:00 am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppListRowText(c.kind, *c.app, *c.patient, c.patientColumn), QString::fromUtf8(c.row)) << c.row;
}

TEST(AppListCellsRule, StatusTagsOnlyForOneToSix)
{
    // Indexed by the status, so it needs an entry for each value of the loop, 0 to 10. The blank
    // after each tag separates it from the notes.
    const char* tags[] = {"", "[Booked] ", "[Confirmed] ", "[Waiting] ", "[Seen] ", "[No Show] ", "[Billed] ", "", "", "", ""};
    for (long status = 0; status <= 10; ++status)
        EXPECT_EQ(InformationStatusTag(status), QLatin1String(tags[status])) << status;
    // Checked apart from the loop, since -1 cannot index the table.
    EXPECT_EQ(InformationStatusTag(-1), QString());
}

TEST(AppListCellsRule, ColumnsOfBothLists)
{
    // Header and width are joined into one text per column. The entry "  5" is the spacer: its
    // header is a single blank, followed by the joining blank and the width 5.
    QStringList billing, information;
    long billingWidth = 0, informationWidth = 0;
    for (const AppListColumn& c : AppListColumns(AppListKind::Billing)) {
        billing << QStringLiteral("%1 %2").arg(c.header).arg(c.width);
        billingWidth += c.width;
    }
    for (const AppListColumn& c : AppListColumns(AppListKind::Information)) {
        information << QStringLiteral("%1 %2").arg(c.header).arg(c.width);
        informationWidth += c.width;
    }
    EXPECT_EQ(billing, QStringList({"Time 100", "ID & Name 250", "Health Num 250", "DOB 150", "Sex 50", "Ref Doc 250"}));
    EXPECT_EQ(information,
              QStringList({"Time 100", "ID & Name 200", "HCN & [DOB] 180", "Ph# & [Address] 160", "  5", "Notes 350"}));
    // 100 + 250 + 250 + 150 + 50 + 250.
    EXPECT_EQ(billingWidth, 1050);
    EXPECT_EQ(informationWidth, 995);
}

TEST(DaySheetPatientRule, IdAndNameByTheOnScreenOrderOrTheBookedName)
{
    const PrintPatient full = Patient();
    const PrintPatient missing;
    // The last argument picks the order: false puts the first name first, true gives "last,
    // first".
    EXPECT_EQ(DaySheetPatientCell(7, QStringLiteral("Typed"), full, false), QStringLiteral("[7] Ann Roe"));
    EXPECT_EQ(DaySheetPatientCell(7, QStringLiteral("Typed"), full, true), QStringLiteral("[7] Roe, Ann"));
    EXPECT_EQ(DaySheetPatientCell(7, QStringLiteral("Typed"), missing, false), QStringLiteral("[7] Typed"));
    // Without a positive patient number the booked name stands alone, even when a patient row is
    // passed in. The lists differ here and print a leading 0.
    EXPECT_EQ(DaySheetPatientCell(0, QStringLiteral("Typed"), full, false), QStringLiteral("Typed"));
    EXPECT_EQ(DaySheetPatientCell(-3, QStringLiteral("Typed"), full, false), QStringLiteral("Typed"));
}

TEST(RejectedListRule, NameOrderHealthCardAndLegend)
{
    PrintPatient p = Patient();
    // Two blanks stand between the names in this order, and the comparison is exact.
    EXPECT_EQ(RejectedName(p, false), QStringLiteral("Ann  Roe"));
    EXPECT_EQ(RejectedName(p, true), QStringLiteral("Roe, Ann"));
    // Number and version code are parted by a blank here, while the billing list joins them as
    // 1234567890AB.
    EXPECT_EQ(RejectedHealthCard(p), QStringLiteral("1234567890 AB"));
    p.versionCode.clear();
    EXPECT_EQ(RejectedHealthCard(p), QStringLiteral("1234567890"));
    const QStringList& legend = RejectedLegendLines();
    // ASSERT, because the checks below read the first, the seventh and the last line. The texts
    // are compared letter for letter with what is printed.
    ASSERT_EQ(legend.size(), 19);
    EXPECT_EQ(legend.first(), QStringLiteral(" 05 --- Incorrect health number - The HN is not 10 numberic digits"));
    EXPECT_EQ(legend.at(6), QStringLiteral(" 52 --- Card passed validation; No response to 'notice to register'"));
    EXPECT_EQ(legend.last(), QStringLiteral(" 9_ --- Health care provider/facility not authorized for HCV"));
    for (const QString& line : legend)
        EXPECT_TRUE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
}

TEST(PrintRangeTimeRule, TheCheckedTimeOfARow)
{
    // Hours 0 to 23 pass. With pm, hours below 12 gain 720 minutes, while 12 and above stay as
    // they are: 11:59 pm is 719 + 720 = 1439 and 23:00 pm is 1380. With am, 12 counts as 0 but 13
    // stays 13, giving 780. Text after the digits, a minus sign, an empty box and a number too
    // large to hold are refused, each box on its own.
    const struct {
        const char *hour, *minutes, *amPm;
        bool hourOk, minutesOk;
        long minutesAfterMidnight;
    } cases[] = {
        {"12", "00", "am", true, true, 0},    {"12", "30", "am", true, true, 30},   {"1", "00", "am", true, true, 60},
        {"11", "59", "am", true, true, 719},  {"12", "00", "pm", true, true, 720},  {"1", "00", "pm", true, true, 780},
        {"11", "59", "pm", true, true, 1439}, {"13", "00", "am", true, true, 780},  {"0", "00", "pm", true, true, 720},
        {"11", "59", "PM", true, true, 1439}, {"23", "00", "pm", true, true, 1380}, {"007", "05", "am", true, true, 425},
        {"24", "00", "am", false, true, 0},   {"", "00", "am", false, true, 0},     {"1a", "00", "am", false, true, 0},
        {"1", "60", "am", true, false, 60},   {"1", "", "am", true, false, 60},     {"-1", "00", "am", false, true, 0},
        {"99999999999", "5", "am", false, true, 5},
    };
    for (const auto& c : cases) {
        const CheckedTime t = CheckTimeRow(QLatin1String(c.hour), QLatin1String(c.minutes), QLatin1String(c.amPm));
        EXPECT_EQ(t.hourOk, c.hourOk) << c.hour << ":" << c.minutes << " " << c.amPm;
        EXPECT_EQ(t.minutesOk, c.minutesOk) << c.hour << ":" << c.minutes << " " << c.amPm;
        // The time is compared only when both boxes pass; in the refused cases the last number of
        // the row is not checked.
        if (t.hourOk && t.minutesOk) {
            EXPECT_EQ(t.minutes, c.minutesAfterMidnight) << c.hour << ":" << c.minutes << " " << c.amPm;
        }
    }
}

TEST(PrintRangeTimeRule, TheWorkingTimeOfTheKeysIsClampedToTheDay)
{
    // Unlike the checked reading, this one refuses nothing, so a key can step from whatever is in
    // the boxes. "3x" reads as 3, "7.6" rounds to 8 and "p" counts as pm: 180 + 8 + 720 = 908.
    // Minutes of 75 are cut to 59: 60 + 59 + 720 = 839. Empty or negative boxes give 0, "1e9"
    // reads as 1, and "xm" is treated as am.
    const struct {
        const char *hour, *minutes, *amPm;
        long time;
    } cases[] = {
        {"99", "00", "am", 1380}, {"12", "00", "am", 0},  {"12", "00", "pm", 720}, {"11", "30", "pm", 1410},
        {"3x", "7.6", "p", 908},  {"", "", "", 0},        {"-4", "-9", "am", 0},   {"1", "75", "Pm", 839},
        {"1e9", "0", "am", 60},   {"12", "40", "am", 40}, {"5", "00", "xm", 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTimeRow(QLatin1String(c.hour), QLatin1String(c.minutes), QLatin1String(c.amPm)), c.time)
            << c.hour << ":" << c.minutes << " " << c.amPm;
}

}  // namespace
