// The pick-list loaders of the claim window. Each reads its rows once, front
// to back; a list emptied after its query keeps its entries when the query
// cannot run, and a failure keeps what was added before it.
#include "claims/entry/PickListEntries.h"
#include "claims/entry/frmClaim.h"

#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/modCodes.h"

namespace {

// Fills the claim window's boxes and lists from the database's reference tables. Each loader opens
// a recordset through Rows, has a helper such as DoctorEntry or FacilityEntry join the columns of
// a row into one entry, and adds the entries in query order. LoadPlacerIDs adds the plain column
// value instead, and LoadDefaultQuickCode fills no list but sets the global that ClaimDefaults
// reads for a new claim. LoadDoctors also holds back its filters' change handling through
// m_loadingDoctors while it refills them.
std::unique_ptr<dao::Recordset> Rows(const QString& sql, const QVariantList& parameters = {})
{
    // A forward-only recordset can only be stepped with MoveNext, so a loader that has to count
    // rows first or go back needs another type.
    return gMainDb->OpenRecordset(sql, parameters, dao::dbOpenForwardOnly);
}

}  // namespace

void frmClaim::LoadDoctors()
{
    CoolBox* const filters[] = {txtDoctor1, txtDoctor2, txtDoctor3};
    // Taken before the refill, because Clear and SetListIndex below replace the texts that the
    // last loop compares against.
    QString before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = filters[i]->Text();
    // The filters' own reload waits for the whole list; a list that was
    // narrowed to a doctor is reloaded once for "All doctors" at the end.
    m_loadingDoctors = true;
    try {
        auto rs = Rows(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"));
        txtDoctor->Clear();
        // The "All doctors" entry goes in before any row, so it has index 0 and can be selected
        // whatever the table holds.
        for (CoolBox* filter : filters) {
            filter->Clear();
            filter->AddItem(kAllDoctorsEntry);
            filter->SetListIndex(0);
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString entry = DoctorEntry(rs->Fields(0), rs->Fields(1), rs->Fields(2));
            for (CoolBox* box : {txtDoctor, txtDoctor1, txtDoctor2, txtDoctor3})
                box->AddItem(entry);
        }
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e);
    }
    // Stands after the handler so that the flag also drops when a reported error ended the fill
    // early.
    m_loadingDoctors = false;
    // A filter that was empty before is skipped. If txtDoctor2 named a doctor and shows another
    // text after the refill, i = 1 passes both tests and only its list is loaded again. When the
    // query itself failed, the texts are unchanged and nothing reloads.
    for (int i = 0; i < 3; ++i)
        if (!before[i].isEmpty() && filters[i]->Text() != before[i])
            LoadListOf(filters[i]);
}

// Without a prefix the whole table is listed. With one, the star is added after LiteralLikeText
// has run, so it stays a wildcard: "Ab" selects the names that begin with Ab.
void frmClaim::LoadThirdParty(const std::optional<QString>& namePrefix)
{
    try {
        // The typed prefix is a bound value matched literally.
        auto rs = namePrefix
                      ? Rows(QStringLiteral("Select ThirdPartyID, Name From thirdparty Where Name Like ? Order By Name"),
                             QVariantList{LiteralLikeText(*namePrefix) + QLatin1Char('*')})
                      : Rows(QStringLiteral("Select ThirdPartyID, Name From thirdparty Order By Name"));
        txtThirdParty->Clear();
        for (; !rs->EOF_(); rs->MoveNext())
            txtThirdParty->AddItem(ThirdPartyEntry(rs->Fields(0), rs->Fields(1)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// The query sets no order, so the entries stand as the database returns them.
void frmClaim::LoadProvinces()
{
    try {
        auto rs = Rows(QStringLiteral("Select ProvinCode, ProvName From provincodes"));
        txtProvCode->Clear();
        for (; !rs->EOF_(); rs->MoveNext())
            txtProvCode->AddItem(ProvinceEntry(rs->Fields(0), rs->Fields(1)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadProvinces"));
    }
}

void frmClaim::LoadDoctorsOther()
{
    // Declared outside the try block so that the handler can add the statement to its report.
    const QString sql =
        QStringLiteral("Select ProviderNum, Salutation, FName, LName From doctorsother Order By LName, FName");
    try {
        auto rs = Rows(sql);
        txtRefDoc->Clear();
        // Added ahead of the rows, so it is the first entry even when the table is empty.
        txtRefDoc->AddItem(kAddNewEntry);
        for (; !rs->EOF_(); rs->MoveNext())
            txtRefDoc->AddItem(RefDocEntry(rs->Fields(0), rs->Fields(1), rs->Fields(2), rs->Fields(3), gOptions[7]));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadDoctorsOther\r\n") + sql);
    }
}

void frmClaim::LoadFacility()
{
    try {
        auto rs = Rows(QStringLiteral("Select QuickCode, FacilityNum, Description From quickfaccodes Order By QuickCode"));
        txtFacility->Clear();
        // The field numbers follow the Select list, where 0 is the quick code and 1 the facility
        // number. The entry takes the number first, so a change to the column order must be made
        // here too.
        for (; !rs->EOF_(); rs->MoveNext())
            txtFacility->AddItem(FacilityEntry(rs->Fields(1), rs->Fields(0), rs->Fields(2)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmClaim::LoadQuickCodes()
{
    // Emptied before the query, unlike the boxes above: when the query fails, the list is left
    // empty.
    lstQuickCodes->clear();
    try {
        auto rs = Rows(QStringLiteral("Select QuickCode, Code, DiagCode, FeePercent From quickservcodes Order By QuickCode"));
        for (; !rs->EOF_(); rs->MoveNext())
            lstQuickCodes->addItem(QuickCodeEntry(rs->Fields(0), rs->Fields(1), rs->Fields(2), rs->Fields(3)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// Has no handler of its own, so a database error passes to the caller, with the list already
// emptied.
void frmClaim::LoadServiceCodesDirect()
{
    lstServiceCodeDirect->clear();
    auto rs = Rows(QStringLiteral("Select ServiceCode, Description, Fee From servicecodesdirect Order By ServiceCode"));
    for (; !rs->EOF_(); rs->MoveNext())
        lstServiceCodeDirect->addItem(DirectCodeEntry(rs->Fields(0), rs->Fields(2), rs->Fields(1)));
    rs->Close();
}

void frmClaim::LoadDiagCodes()
{
    const QString sql = QStringLiteral("Select DiagCode, Description From diagcodes Order By DiagCode");
    try {
        auto rs = Rows(sql);
        for (; !rs->EOF_(); rs->MoveNext())
            lstDiagCodes->addItem(DiagCodeEntry(rs->Fields(0), rs->Fields(1)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, sql);
    }
}

void frmClaim::LoadPlacerIDs()
{
    // Only the exact value "1" turns the list on; with any other value the box is left untouched.
    if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("EnablePlacer")) != QLatin1String("1"))
        return;
    try {
        DoEvents();
        txtPlacer->Clear();
        auto rs = Rows(QStringLiteral("Select Distinct PlacerID From items Where PlacerID Like ?"),
                       QVariantList{QLatin1Char('*') + LiteralLikeText(txtPlacer->Text()) + QLatin1Char('*')});
        for (; !rs->EOF_(); rs->MoveNext())
            txtPlacer->AddItem(rs->Fields(0).toString());
        rs->Close();
    } catch (const std::exception&) {
        // The placer list is a convenience: without it the box still takes a typed identifier.
    }
}

void frmClaim::LoadDefaultQuickCode()
{
    try {
        auto rs = Rows(QStringLiteral("Select QuickCode From quickservcodes Where IsDefault='Y'"));
        // No default row and a null code both give an empty string, which ClaimDefaults takes as
        // no default. If several rows are flagged, the first one returned counts. A failed query
        // keeps the earlier value.
        gDefaultQuickCode = rs->EOF_() || rs->Fields(0).isNull() ? QString() : rs->Fields(0).toString();
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Load Default QuickCode"));
    }
}
