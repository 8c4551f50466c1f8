#pragma once
// New placer identifiers (laboratory orders): the office prefix followed by a
// number one above the highest in use, among the base of the options dialog,
// the items and the appointments. Nothing is reserved: the caller stores the
// identifier and the next call sees it there.
#include <QString>
#include <optional>

namespace dao {
class Database;
}

// The number an identifier counts as: its digits in order, whatever the other
// characters ("A1B2C3" is 123, no digit 0); nullopt with ten or more digits.
std::optional<qint64> PlacerNumber(const QString& id);
// The highest number in use on db. Database failures reach the caller.
qint64 HighestPlacerNumber(dao::Database& db);
// prefix in upper case + the highest + 1.
QString NextPlacerID(dao::Database& db, const QString& prefix);
// On the main database with Options/PrefixPlacer.
QString NextPlacerID();

// Identifiers handed out one after another within one write, where each is
// stored before the next is asked for: the tables are read once.
class PlacerSequence {
public:
    PlacerSequence(dao::Database& db, const QString& prefix);
    QString next();
    // An identifier in use that the tables do not hold (yet): the next ones go above it.
    void inUse(const QString& id);

private:
    QString m_prefix;
    qint64 m_highest = 0;
};
