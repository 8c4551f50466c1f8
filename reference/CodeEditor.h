#pragma once
// What the code tables' editor dialogs share: one row held as texts in the
// box array txtFields (box i for column i), a check on Save that lists every
// problem in one message, and the result in Tag ("1" saved, "2" cancelled).
// The editors never write: the caller fills the boxes, shows the dialog
// modally, reads Tag and the boxes, and writes the row itself.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QString>

class CodeEditor : public Form {
    Q_OBJECT
public:
    CodeEditor(const QString& name, const QString& title, int width, int height, QWidget* parent = nullptr);

    QString Tag;

    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdSave_Click();
    void cmdCancel_Click();

    // Completes the boxes and checks them; a problem is shown and gives false.
    virtual bool Validate() = 0;

protected:
    // A box with its caption at the left of it.
    CoolBox& AddField(int index, const QString& caption, int left, int top, int width, int maxLength,
                      int labelWidth = 1500);
    // Shows the problems, one a line, in one message; true when there are none.
    static bool NoProblems(const QString& message);

    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    // A default flag box: empty becomes "N", a text beginning with y or n
    // (either case) "Y" or "N"; false for any other text, which stays.
    bool CompleteDefaultFlag(int index);
    // Moves the focus to box index when it is shown and enabled.
    bool FocusField(int index);

    QSet<int> m_capitals;      // letters typed become capitals
    QSet<int> m_capitalStart;  // a letter typed at the very start becomes a capital
    QSet<int> m_yesNo;         // y and n put "Yes" and "No"
    bool m_enterMoves = false;  // Enter goes to the next box, from the last to Save
};
