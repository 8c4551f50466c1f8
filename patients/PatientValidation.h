#pragma once
// The checks of the patient form's boxes that need no database: each problem
// a line of its own in the order the save message lists them, and the
// captions of the boxes the office wants filled that were left empty.
#include <QDate>
#include <QString>
#include <QStringList>

struct FieldProblems {
    QStringList problems;
    QStringList emptyFields;
    // Boxes 15 and 16 as the check leaves them (a picked item cut to its number).
    QString refDoc;
    QString famDoc;
};

// texts: boxes 0 to 19 of the General page. warnEmpty: list an empty date of
// birth, sex and referring doctor.
FieldProblems CheckPatientFields(const QStringList& texts, const QDate& today, bool warnEmpty);
