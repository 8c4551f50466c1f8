#pragma once
// The SQL console: one typed statement run against the main database.
// Deletes and updates are counted and run only once the counts are
// confirmed; a few keys compose statement heads with pick lists of tables
// and fields. For the full and billing-secretary levels, checked at every
// activation. Cancel and a statement for the table viewer only hide it, so
// the history lasts.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>

class frmSQL : public Form {
    Q_OBJECT
public:
    explicit frmSQL(QWidget* parent = nullptr);

    // True when the user left the console for the table viewer, which then
    // shows the result of TableStatement (a Select run by OK or Enter).
    bool ShowTable = false;
    QString TableStatement;

    QLabel lblMessage{QStringLiteral("&Enter SQL statment - Note: This should NOT be used unless absolutely sure!"),
                      this};
    CoolBox txtSQL{this, QStringLiteral("txtSQL")};
    QListWidget txtList{this};
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // The table last picked from the table list.
    QString ChosenTable() const { return m_chosenTable; }
    bool ListMode() const { return m_listMode; }

    void cmdOK_Click();
    void cmdClear_Click();
    void cmdCancel_Click();
    void txtSQL_KeyPress(short& KeyAscii);
    void txtSQL_Change();
    void txtSQL_GotFocus();
    // A pick from the list; op is '<', '=' or '>' when one of them picked it.
    void txtList_Pick(QChar op = QChar());
    void OpenTableList();
    void OpenFieldList();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Paint() override;
    void Form_DblClick() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void RunStatement();
    bool CountAndConfirm(const QString& statement);
    void ShowList(const QStringList& entries);
    void CloseList();
    void CaretToEnd();
    QString m_chosenTable;
    bool m_listMode = false;
};

// The SQL console, then the table viewer when the console asks for it.
void OpenSqlConsole();
