#pragma once
// The typing aids the record windows of reference data share: the letter
// rules of their boxes, the city quick code in a City box and the area code
// it proposes in the Phone and Fax boxes.
#include <QString>

class CoolBox;

enum class Letters {
    AsTyped,
    Capitals,     // every lower-case letter becomes a capital
    FirstLetter,  // only with the caret at the start of the box
    NameRule,     // at the start, or after a blank, a hyphen or a digit
};

// The character a KeyPress in the box types under the rule.
short ApplyLetterRule(Letters rule, const CoolBox& box, short KeyAscii);

// A City box left holding at most three characters that are a quick city
// code shows the city; phoneArea takes its area code. Failures go to the
// caller.
void ResolveQuickCity(CoolBox& city, QString& phoneArea);

// An empty Phone or Fax box entered while an area code is known gets it,
// with the caret behind it and nothing selected.
void ProposeAreaCode(CoolBox& box, const QString& phoneArea);

// A Phone or Fax box left holding only the proposed area code is emptied;
// anything else is formatted as a telephone number.
void LeavePhoneBox(CoolBox& box, const QString& phoneArea);
