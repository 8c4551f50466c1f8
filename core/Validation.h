#pragma once
// Checks of health numbers, service codes and typed text. Pure functions: no
// database, file or screen; IsValidHealthNumber also reads Option1 (gOptions[0],
// "Disable non Ontario Health Number checking").
#include <QString>
#include <QVariant>

// Ten digits with a Luhn check digit, odd positions doubled.
bool IsOntarioHealthNumber(const QString& number);
// Province rules; each applies only to its own length and shape.
bool IsBCHealthNumber(const QString& number);
bool IsSKHealthNumber(const QString& number);
bool IsNSHealthNumber(const QString& number);
bool IsNBHealthNumber(const QString& number);
bool IsNTHealthNumber(const QString& number);
bool IsQUHealthNumber(const QString& number);
// Luhn check of any length; the last character is the check digit.
bool IsLuhnNumber(const QString& number);

// The rule of the province (two upper-case letters, compared exactly).
bool IsValidHealthNumber(const QString& number, const QString& province);
// A province code proposed for a number typed without one, or "".
QString GuessProvince(const QString& number);

// A capital letter, three digits and "A", "B" or "C".
bool IsValidServiceCode(const QString& code);

// Not empty, and every character "0"-"9" / "A"-"Z" either case / either.
bool IsAllDigits(const QString& text);
bool IsAllLetters(const QString& text);
bool IsAlphaNumeric(const QString& text);

// Kinds of CheckTextFormat.
enum TextFormatKind : long { fmtDigits = 0, fmtLetters = 1, fmtAlphaNumeric = 2, fmtDate = 3 };
// False for Null; length 0 means any length; kind 3 asks the shared date parser.
bool CheckTextFormat(const QVariant& value, long kind, long length = 0);
