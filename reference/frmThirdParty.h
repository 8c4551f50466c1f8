#pragma once
// The third parties that pay claims (the table thirdparty): typed or changed
// on the New page, whose box i is bound to column i, and listed by name on
// the Existing page. Modal; Close only hides it, so the record and the list
// survive until the next opening (the database close unloads it).
//
// Values are written as bound parameters. A changed payer is replaced in one
// transaction, and a payer is deleted together with its claims and their
// service lines in one transaction.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmThirdParty : public Form {
    Q_OBJECT
public:
    explicit frmThirdParty(QWidget* parent = nullptr);
    ~frmThirdParty() override;

    enum Page : int { pageNew = 0, pageExisting = 1 };
    enum Box : int {
        boxThirdPartyID = 0, boxName, boxContact, boxAddress, boxCity, boxProvince, boxPostalCode, boxCountry,
        boxPhone, boxFax, boxEmail,
    };
    static constexpr int kBoxCount = 11;

    // True while the list on the Existing page is current.
    bool ThirdPartiesLoaded = false;

    TabStrip tabProviders{this, QStringLiteral("tabProviders")};
    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QLabel* lblAddressBorder = nullptr;
    QLabel* lblHeader = nullptr;
    FlexGrid* gridThirdParty = nullptr;
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdDelete{QStringLiteral("&Delete"), this};
    QPushButton cmdEdit{QStringLiteral("&Edit"), this};
    QPushButton cmdCancel{QStringLiteral("&Close"), this};

    // (Re)builds the list by name.
    void LoadThirdParties();
    // Fills the boxes from the row with that identifier.
    void ShowThirdParty(const QString& id);
    // Stores the boxes as a new or replaced row; false (after the message)
    // when nothing was stored.
    bool SaveThirdParty();
    // Empties the record.
    void ClearPage();
    // The highest stored identifier + 1, 1 for an empty table.
    static long NextThirdPartyID();

    void tabProviders_Click(short PreviousTab);
    void cmdSave_Click();
    void cmdClear_Click();
    void cmdDelete_Click();
    void cmdEdit_Click();
    void cmdCancel_Click();
    void gridThirdParty_DblClick();
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);

protected:
    void Form_Load() override;

private:
    // The identifier of the list's current row; empty when there is none.
    QString CurrentID() const;
    void FocusBox(int box);

    // The area code of the city quick code last resolved in the City box.
    QString sPhoneArea;
};
