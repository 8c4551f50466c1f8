#pragma once
// The typing aids the record windows of reference data share: the letter
// rules of their boxes, the city quick code in a City box and the area code
// it proposes in the Phone and Fax boxes.
#include "core/controls/ControlArray.h"

#include <QString>

class CoolBox;
class QLabel;
class QWidget;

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

// Up and Down move the focus to the box with the previous or next index when
// that box is visible and enabled; the key is then consumed.
void MoveFocusByArrow(const ControlArray<CoolBox>& boxes, int index, short& KeyCode);

// Box i of a record window with its label to the left: the box bound to its
// column (its tag), limited to maxLength characters (0: no limit), and the
// label's access key leading to it.
void AddBoundBox(ControlArray<CoolBox>& boxes, ControlArray<QLabel>& labels, QWidget* parent, int index,
                 const char* caption, const char* column, int maxLength, int labelLeft, int left, int top, int width);
