#pragma once
// The backup and restore dialog, always shown modally. Mode 0 copies the open
// database to a dated file in the chosen folder while the program goes on
// working; mode 1 lists a folder's backups, checks the chosen one and copies
// it to "medical-r.mdb" in the program folder once the user has confirmed the
// backup's date and contents, then ends the program: the next start swaps it in.
//
//     ShowBackupRestore(0);   // loads it, sets Mode, shows it modally
#include "admin/BackupRestore.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

class frmBackupRestore : public Form {
    Q_OBJECT
public:
    explicit frmBackupRestore(QWidget* parent = nullptr);

    // 0 backup, 1 restore; set before the dialog is shown.
    int Mode = 0;

    // The quiet copy of the inter-application BACKUP command: while OVBackup
    // is true CopyDB shows nothing and leaves a failure's number in OVError.
    static inline bool OVBackup = false;
    static inline short OVError = 0;

    // Copies the database file at source (the open database's own file is
    // copied through its connection, so others may go on writing) to
    // destination; true when the copy is complete. Reports a failure itself,
    // or quietly while OVBackup. The database stays open throughout.
    bool CopyDB(const QString& source, const QString& destination);

    QLabel lblBackup{this};
    QLabel lblPath{this};
    CoolBox txtPath{this, QStringLiteral("txtPath")};
    QPushButton Command1{QStringLiteral("Browse..."), this};
    QLabel lblBorder{this};
    FlexGrid gridRestore{this, QStringLiteral("gridRestore")};
    QPushButton cmdStart{QStringLiteral("&Start"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QFrame fraBackup{this};
    QLabel lblWait{&fraBackup};

    bool Busy() const { return m_busy; }
    // Puts the folder box and the captions in the face of Mode.
    void ApplyMode();

    void cmdStart_Click();
    void cmdClose_Click();
    void Command1_Click();
    void txtPath_Change();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;
    void Form_Unload(short& Cancel) override;

private:
    void StartBackup();
    void StartRestore();
    void RestoreFile(const QString& file, const QString& dateText, const QString& timeText);
    static PreparedRestore CurrentDatabaseAtYes();
    void EndForTheRestore(PreparedRestore record);
    void ShowWait(bool on);
    QString ModeWord() const;
    bool m_busy = false;
};

// Loads the dialog in the mode given (0 backup, 1 restore) and shows it modally.
void ShowBackupRestore(int mode);
