#pragma once
// Picks one database out of a list of names. The caller adds names with
// AddLine, calls Prepare, shows the window modally and reads sSelectedName.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>

class frmDatabase : public Form {
    Q_OBJECT
public:
    explicit frmDatabase(QWidget* parent = nullptr);

    // The chosen name; empty until a choice is made.
    QString sSelectedName;

    // Inserts the name before the first name that is greater or equal by
    // character codes (capitals before small letters).
    void AddLine(const QString& name);
    // Numbers the rows and fits the window to them; at least one name first.
    void Prepare();

    QLabel lblMessage;
    FlexGrid gridDB;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;

private:
    void gridDB_DblClick();
    void gridDB_KeyPress(short& KeyAscii);
    void ChooseCurrentRow();
};
