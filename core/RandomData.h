#pragma once
// Plausible but made-up values for demonstration and test data, and the wait
// that lets events run. Every value comes from one random source for the whole
// process.
#include <QString>
#include <functional>
#include <optional>

// Seeds the random source from the clock (start-up, and before demonstration
// data is made).
void Randomize();
// Seeds it with a fixed number, for repeatable runs.
void SeedRandom(quint64 seed);
// A draw spread evenly over [0, 1).
double RandomDraw();
// Replaces the random source with one that gives chosen draws (tests of the
// algorithms); an empty function restores the seeded source.
void SetRandomSource(std::function<double()> source);

// 1 to n, each equally likely; 1 for n = 0.
long RandomInt(long n);
// count digits "0"-"9".
QString RandomDigits(long count);
// count characters, each a letter "A"-"Y" or a digit.
QString RandomLettersDigits(long count);
bool StartsWithVowel(const QString& text);
// A made-up word of alternating vowels and consonants, first letter upper
// case. A length of 0 asks for 4 to 6 letters and receives the length chosen.
QString RandomWord(long& length);
QString RandomWord();  // 4 to 6 letters
// year "/" month "/" day without leading zeros; the day is 1 to 28. Without a
// first year, 1931 to this year; with one, the first year + 1 to the last year
// (this year when not given).
QString RandomDate(std::optional<long> firstYear = std::nullopt, std::optional<long> lastYear = std::nullopt);
QString RandomMaleName();
QString RandomFemaleName();
QString RandomFirstName();
// A made-up surname: a word with perhaps a prefix and an ending.
QString RandomLastName();
// "(" area code 101-999 ") 555-" and four digits 0001-9999.
QString RandomPhone();
// An address in lower case. Without a first name, or without a last name, the
// part before "@" is a made-up word; the domain is one of the reserved
// example domains or a made-up word with ".com", ".net" or ".org".
QString RandomEmail(const std::optional<QString>& firstName = std::nullopt,
                    const std::optional<QString>& lastName = std::nullopt);
QString RandomColor();
// A colour or one of the name words ("north", "cyber", ...), lower case.
QString RandomNameWord();
// One or more capitalised name words, a made-up word and a company ending.
QString RandomCompany();
// A house number, perhaps a name word, a made-up word and perhaps a street type.
QString RandomStreet();
// A place: Canada (postal code without "Z" or "0"), the United States or Japan.
void RandomCity(QString& city, QString& province, QString& postalCode, QString& country);
// Nine random digits and the check digit that makes an Ontario health number.
QString RandomHealthNumber();

// Waits that many seconds by the time of day, letting window events run
// meanwhile; across midnight the wait goes on.
void PauseSeconds(long seconds);
