#pragma once
// The one error type of the program: a number (the engine's or VB's), a
// description and the source that raised it. Procedures that trap failures
// catch it at their boundary and hand it to ReportError with their context.
#include <QString>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    AppError(long number, const QString& description, const QString& source = QString());
    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }

private:
    long m_number;
    QString m_description;
    QString m_source;
};

// VB's run-time error numbers used where conversions and look-ups fail.
enum VbErrorNumber : long {
    vbErrInvalidCall = 5,
    vbErrOverflow = 6,
    vbErrSubscript = 9,
    vbErrDivisionByZero = 11,
    vbErrTypeMismatch = 13,
    vbErrInvalidNull = 94,
};

[[noreturn]] void RaiseError(long number, const QString& description, const QString& source = QString());
