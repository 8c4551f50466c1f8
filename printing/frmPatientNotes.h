#pragma once
// The covering note of a claim sent for manual review: typed by the user and
// printed on the current printer before the claim sheet that it introduces.
#include "core/controls/Form.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

class frmPatientNotes : public Form {
    Q_OBJECT
public:
    explicit frmPatientNotes(QWidget* parent = nullptr);

    // The billing provider's FName, LName, Address, City, Province,
    // PostalCode and Phone joined by "~", set by the claim window.
    QString Tag;

    QFrame Frame1{this};
    QPlainTextEdit Text1{&Frame1};
    QPushButton Command1{QStringLiteral("&Print"), this};
    QPushButton Command2{QStringLiteral("&Cancel"), this};

    void Command1_Click();
    void Command2_Click();

    // The lines of the note's page, as printed: NoteSteps() in order.
    QStringList NoteLines() const;
    // The lines printed by each counted step, from step 2 on.
    std::vector<QStringList> NoteSteps() const;
};
