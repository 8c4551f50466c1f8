#pragma once
// The EDT setup: the office's modem and network settings (the one-character
// rows of edtparams) and each provider's GONet user id, passwords and
// password-change mode. Opened modally; Close only hides it, so the provider
// register can refresh its provider list at any time.
//
// The password rows are sealed (EdtSecrets). A value sealed on another
// workstation cannot be opened here: its box stays empty with a note and the
// stored value is written back unchanged unless the box is edited.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <functional>

class frmEDTSetup : public Form {
    Q_OBJECT
public:
    explicit frmEDTSetup(QWidget* parent = nullptr);
    ~frmEDTSetup() override;

    enum Tab : int { tabGONet = 0, tabConnection = 1 };
    // The boxes of txtFields, each saved as the general row of its number + 1.
    enum Field : int {
        fldPort = 0, fldPhone, fldGONetAddress, fldMailbox, fldNuiUserID, fldNuiPassword, fldLineSettings, fldSeconds,
    };
    static constexpr int kFieldCount = 8;
    // The boxes of txtPassword.
    enum Credential : int { pwUserID = 0, pwPassword, pwNewPassword };
    enum Mode : int { modeManual = 0, modeEveryLogin, modeOncePer };

    // Shown in an empty password box whose stored value this workstation cannot open.
    static QString OtherWorkstationNote();

    // --- form state -------------------------------------------------------------
    QString sLoadedDoctor;   // the provider whose rows the GONet tab shows
    bool bChanged = false;   // a password box was edited since the last load or save

    // --- controls ---------------------------------------------------------------
    TabStrip tabEDTSetup{this, QStringLiteral("tabEDTSetup")};
    ControlArray<QFrame> fra;
    CoolBox* txtDoctor = nullptr;
    ControlArray<CoolBox> txtPassword;
    QGroupBox* fraPW = nullptr;
    ControlArray<QRadioButton> optPW;
    CoolBox* txtPWPer = nullptr;
    QLabel* lblDays = nullptr;
    QLabel* lblNewPassword = nullptr;
    QLabel* lblReminderBack = nullptr;
    QLabel* lblReminder = nullptr;
    QLabel* lblEvery = nullptr;
    QLabel* lblReminderDays = nullptr;
    CoolBox* txtReminder = nullptr;
    ControlArray<CoolBox> txtFields;
    QLabel* lblNui = nullptr;
    QPushButton cmdCheck{QStringLiteral("C&heck"), this};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("&Close"), this};

    // --- public procedures --------------------------------------------------------
    // Refills the provider list in ID order; the box then holds the first ID.
    void LoadDoctors();

    // --- event handlers ---------------------------------------------------------
    void tabEDTSetup_Click(short PreviousTab);
    void optPW_Click(int Index);
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_Change();
    void txtPassword_Change(int Index);
    void txtFields_GotFocus(int Index);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void cmdSave_Click();
    void cmdCancel_Click();
    void cmdCheck_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // A password box and what it holds in the table when this workstation
    // could not open it.
    struct Secret {
        CoolBox* box = nullptr;
        QString kept;
    };
    enum SecretBox : int { secretPassword = 0, secretNewPassword, secretNui, kSecretCount };

    void LoadGeneral();
    void LoadDoctorPasswords();
    bool SaveGeneral();
    bool SaveDoctorPasswords(const QString& doctorId);
    bool CheckSeconds();
    int PasswordMode() const;
    void SelectMode(int mode);
    void FocusField(CoolBox& box);
    // Puts a stored password into its box, or the note when it cannot be opened.
    void ShowSecret(SecretBox which, const QString& stored);
    // The value to store for the box: the kept one while unedited, else sealed.
    QString StoredSecret(SecretBox which) const;
    void SecretEdited(SecretBox which);

    Secret m_secrets[kSecretCount];
    bool m_loading = false;
};
