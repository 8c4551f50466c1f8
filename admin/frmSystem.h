#pragma once
// The system functions: one button each for backup, restore, passwords, EDT
// settings, the network location, the purges, compaction, options, the
// (in)active list and the about box; below a rule the technical-support
// area (Registry Add, Database Query, Diagnostic Tools) that F10 shows.
// Opened modeless; the Billing Secretary level and above, checked at every
// activation, which also collapses the window.
#include "core/controls/Form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

class frmSystem : public Form {
    Q_OBJECT
public:
    explicit frmSystem(QWidget* parent = nullptr);

    // "1" while the network location dialog it opened is on screen.
    QString Tag;

    static constexpr int kCollapsedHeight = 3675, kExpandedHeight = 5190;
    bool Expanded() const { return m_expanded; }

    QLabel lblHeader{this};
    QLabel lblCaption{QStringLiteral("System Functions [F10]"), this};
    QPushButton cmdBackup{QStringLiteral("&Backup"), this};
    QPushButton cmdRestore{QStringLiteral("&Restore"), this};
    QPushButton cmdPasswords{QStringLiteral("&Passwords"), this};
    QPushButton cmdEDTSetup{QStringLiteral("&EDT Setup"), this};
    QPushButton cmdNetwork{QStringLiteral("&Network"), this};
    QPushButton cmdPurgePatients{QStringLiteral("P&urge Patient(s)"), this};
    QPushButton cmdChangePatientID{QStringLiteral("C&hange Patient ID"), this};
    QPushButton cmdPurgeProvider{QStringLiteral("Purge Pro&vider"), this};
    QPushButton cmdPurgeOldClaims{QStringLiteral("Pur&ge Old Claims"), this};
    QPushButton cmdCompress{QStringLiteral("Compact &Database"), this};
    QPushButton cmdOptions{QStringLiteral("&Options  [F9]"), this};
    QPushButton cmdInactive{QStringLiteral("(&In)active Patients"), this};
    QPushButton cmdAbout{QStringLiteral("&About"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QFrame linRule{this};
    QLabel lblTechSupport{QStringLiteral("For Techincal Support only"), this};
    QLabel lblWarning{QStringLiteral("Please do not use the functions below unless you were instructed by Technical "
                                     "Support."),
                      this};
    QPushButton cmdRegAdd{QStringLiteral("Registry Add"), this};
    QPushButton cmdQuery{QStringLiteral("Database &Query"), this};
    QPushButton cmdTools{QStringLiteral("Diagnostic &Tools"), this};

    void cmdBackup_Click();
    void cmdRestore_Click();
    void cmdPasswords_Click();
    void cmdEDTSetup_Click();
    void cmdNetwork_Click();
    void cmdPurge_Click(int page);
    void cmdCompress_Click();
    void cmdOptions_Click();
    void cmdInactive_Click();
    void cmdAbout_Click();
    void cmdClose_Click();
    void cmdQuery_Click();
    void cmdRegAdd_Click();
    void cmdTools_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;

private:
    bool KeysPassedOn() const;
    void SetExpanded(bool on);
    bool m_expanded = false;
};

// The name Registry Add may store: not empty, not the proposal, and nothing
// the settings store would read as a group ("/", "\" or a control character).
bool IsRegistryFileName(const QString& name);
