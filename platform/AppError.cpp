/*
 * Builds the program's exception and throws it; what() carries the description as UTF-8, while
 * description() keeps the QString itself.
 */
#include "platform/AppError.h"

AppError::AppError(long number, const QString& description, const QString& source)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description), m_source(source)
{
}

void RaiseError(long number, const QString& description, const QString& source)
{
    throw AppError(number, description, source);
}
