#pragma once
// The access passwords: a level button, then the current password, the new
// one and the new one again, each closed by Enter. An empty new password
// removes the level's password and those of every lower level. Master level
// only, checked at every activation.
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class frmPasswordChange : public Form {
    Q_OBJECT
public:
    explicit frmPasswordChange(QWidget* parent = nullptr);

    QLabel lblTitle{QStringLiteral("Passwords"), this};
    QFrame fraButtons{this};
    ControlArray<QPushButton> cmdLevel;  // 0 Master, 2 Billing Secretary, 4 Secretary
    QPushButton cmdClose{QStringLiteral("&Close"), &fraButtons};
    QLabel Label1{QStringLiteral("Adding New or Removing passwords requires restarting Corvantile"), &fraButtons};
    QFrame fraBoxes{this};
    QLabel lblMessage{QStringLiteral("Press Enter after each line, or ESC to cancel anytime."), &fraBoxes};
    ControlArray<QLabel> lblFields;
    ControlArray<QLineEdit> txtFields;  // 0 current, 1 new, 2 again

    int Level() const { return m_level; }

    void cmdLevel_Click(int Index);
    void cmdClose_Click();
    // Enter and Escape in the boxes; KeyAscii 0 when the key was taken.
    void txtFields_KeyPress(int Index, short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetBoxEnabled(int index, bool on);
    int m_level = 0;
};

// The slots a change leaves: the new stored form at level, or on removal
// every slot from level down to the last emptied.
struct PasswordChange {
    int level = 0;
    QString storedForm;  // empty: removal
};
// Applies the change to gPasswords and the settings store; the login stays
// required while any slot still holds a password.
void ApplyPasswordChange(const PasswordChange& change);
