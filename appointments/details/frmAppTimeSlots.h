#pragma once
// The slot-type picker: a pop-up with one row per slot type in ID order,
// exactly one of them chosen. The caller loads it (which builds the rows),
// places it, sets iTimeSlot to the current type, shows it modally and reads
// iTimeSlot back: the chosen ID after OK, -1 after Cancel.
#include "appointments/controls/CoolTimeSlot.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QPushButton>

class frmAppTimeSlots : public Form {
    Q_OBJECT
public:
    explicit frmAppTimeSlots(QWidget* parent = nullptr);
    ~frmAppTimeSlots() override;

    // In: the current slot type. Out: the chosen one, -1 after Cancel.
    long iTimeSlot = 0;

    ControlArray<CoolTimeSlot> coolTimeSlots;
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // One row per row of apptimeslots; row 0 stays, blank, for an empty table.
    void SetupTimeSlots();
    int RowCount() const { return m_rows; }
    // The chosen row.
    int SelectedRow() const { return m_selected; }

    void cmdOK_Click();
    void cmdCancel_Click();
    void coolTimeSlots_Selection(int Index);
    void coolTimeSlots_DblClick(int Index);
    void coolTimeSlots_KeyDown(int Index, short& KeyCode, short& Shift);
    void coolTimeSlots_KeyPress(int Index, short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void showEvent(QShowEvent* e) override;

private:
    void AddRow(int i);
    int m_rows = 1;
    int m_selected = 0;
};
