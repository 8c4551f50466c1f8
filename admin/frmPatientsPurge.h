#pragma once
// The purge window: one patient, a range, every patient or those without a
// claim deleted with their claims, items, appointments and profile lines;
// a patient renumbered; a provider purged with everything of theirs; old
// claims purged. Each operation is one transaction. Loaded on first use and
// only hidden by Close, so it keeps its page and purge choice.
//
//     frmPatientsPurge& f = FormInstance<frmPatientsPurge>();
//     f.tabP.SetTab(pagePurgeProvider);
//     f.Show(vbModal);
#include "admin/Purges.h"
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class frmPatientsPurge : public Form {
    Q_OBJECT
public:
    explicit frmPatientsPurge(QWidget* parent = nullptr);

    TabStrip tabP{this, QStringLiteral("tabP")};
    ControlArray<QRadioButton> optPurge;  // 0 .. 3
    ControlArray<CoolBox> txtPatients;    // 0, 1
    ControlArray<QLabel> lblPatients;     // 0, 1
    ControlArray<CoolBox> txtPatID;       // 0 current, 1 new
    ControlArray<QLabel> lblPatID;
    CoolBox* txtDoctor = nullptr;
    QLabel* lblDoctor = nullptr;
    CoolBox* txtMonths = nullptr;
    QLabel lblPurgeBorder{this};
    QLabel lblPurgeProgress{this};
    QLabel lblPurgePercent{this};
    QPushButton cmdStart{QStringLiteral("&Start"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // The index of the selected purge button.
    int PurgeChoice() const { return m_choice; }

    bool ValidatePurgeInput();
    void ClearPurgeInputs();
    void ShowPurgeProgress();
    void UpdatePurgeProgress(long done, long total);
    void HidePurgeProgress();

    void cmdStart_Click();
    void cmdClose_Click();
    void optPurge_Click(int Index);
    void txtDoctor_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // Each answers the success text, or "" when it ended otherwise.
    QString RunPatientPurge();
    QString RunIdChange();
    QString RunProviderPurge();
    QString RunOldClaimsPurge();
    PurgeInputs Inputs() const;
    QButtonGroup m_group;
    int m_choice = 0;
};
