#pragma once
// The providers window: the office's billing doctors (the table doctors),
// listed on one page and typed or changed on the record page, whose box i
// is bound to column i of the table. Modeless; loaded on first use and then
// only hidden by Close, so it keeps its page until the program unloads it
// (the database close does, before it works on the file).
//
// Values are written as bound parameters. A changed identifier moves the
// provider's claims, appointments, templates and EDT settings in one
// transaction, so a failure leaves the old provider as it was.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "platform/AppError.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

class frmProvider : public Form {
    Q_OBJECT
public:
    explicit frmProvider(QWidget* parent = nullptr);
    ~frmProvider() override;

    enum Page : int { pageNew = 0, pageExisting = 1, pageReferring = 2 };
    // Boxes of the record page, one per column of doctors, in column order.
    enum Box : int {
        boxDoctorID = 0, boxGroupNum, boxProviderNum, boxSpecCode, boxMOHOffice, boxFName, boxLName, boxTitle,
        boxAddress, boxCity, boxProvince, boxPostalCode, boxCountry, boxPhone, boxFax, boxEmail, boxFacilityNum,
        boxLocationCode, boxExplCode, boxModifier, boxSLI,
    };
    static constexpr int kBoxCount = 21;

    // The identifier of the provider on the record page as it was read;
    // empty while the page holds a new provider.
    QString sOrigDoctorID;
    // The area code of the city quick code last resolved in the City box.
    QString sPhoneArea;
    // True once LoadProviders has filled the list since the last activation
    // or save.
    bool ProvidersLoaded = false;

    // --- controls ---------------------------------------------------------------
    TabStrip tabProviders{this, QStringLiteral("tabProviders")};
    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QLabel* lblPercent = nullptr;
    QLabel* fraAddress = nullptr;
    QLabel* fraGrid = nullptr;
    FlexGrid* gridProviders = nullptr;
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdEdit{QStringLiteral("Edi&t Provider"), this};
    QPushButton cmdCancel{QStringLiteral("&Close"), this};
    // The referring-doctor page: every doctorsother row by last and first name.
    FlexGrid* gridRefDoc = nullptr;
    CoolBox* txtFindRefDoc = nullptr;
    QLabel* lblFindRefDoc = nullptr;
    QLabel* lblRefDocTotal = nullptr;
    QLabel* lblNoRefDocs = nullptr;
    QLabel* fraRefDoc = nullptr;
    QPushButton cmdAddNew{QStringLiteral("&Add New"), this};
    QPushButton cmdDelete{QStringLiteral("&Delete"), this};
    QPushButton cmdPrintList{QStringLiteral("&Print List"), this};
    QPushButton cmdPrintLabel{QStringLiteral("&Print Label"), this};

    // --- public procedures ---------------------------------------------------------
    // Fills the provider list in identifier order.
    void LoadProviders();
    // Edits the provider of the selected list row.
    void cmdEdit_Click();
    // Reads the provider into the record page and switches to it.
    void ShowProvider(const QString& doctorId);
    // All boxes empty, the page back in the new state.
    void ClearProviderPage();
    // Checks the record page; shows every problem in one message and answers
    // false when there is any.
    bool ValidateProvider();
    // The message ValidateProvider shows; empty when nothing is wrong.
    QString ProviderProblems();
    // Re-reads the referring doctors into their list.
    void RefreshRefDoc();
    // Enter selects the doctor whose number, or the first whose last name,
    // the find box holds.
    void txtFindRefDoc_KeyPress(short& KeyAscii);

    // --- event handlers --------------------------------------------------------------
    void tabProviders_Click(short PreviousTab);
    void cmdSave_Click();
    void cmdClear_Click();
    void cmdCancel_Click();
    void gridProviders_DblClick();
    void gridProviders_KeyPress(short& KeyAscii);
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtFindRefDoc_LostFocus();
    void gridRefDoc_DblClick();
    void gridRefDoc_KeyPress(short& KeyAscii);
    void gridRefDoc_SelChange();
    void cmdAddNew_Click();
    void cmdDelete_Click();
    void cmdPrintList_Click();
    void cmdPrintLabel_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The column a box is bound to (its label's tag).
    QString ColumnName(int box) const;
    // The save's statements; each shows its own failure and answers whether
    // it wrote.
    bool InsertProvider();
    bool UpdateProvider();
    bool ChangeProviderID();
    void ShowSaveFailure(const QString& heading, const AppError& error, const QString& statement);
    // The statement that inserts the page as a new row, and its values.
    QString InsertStatement(QVariantList& values) const;
    void FillLists();
    void SetUpReferringPage(QWidget* page);
    void FormatReferringPage();
    void FocusBox(int box);
    void SelectListRow(int row);
    // The number of the selected referring doctor; empty when none is.
    QString SelectedRefDoc() const;
    void SelectRefDocRow(int row);
    // Shows the referring-doctor dialog over the list and refreshes it after.
    void ShowDoctorsOther(bool editing);
    bool m_selectingRefDoc = false;
};
