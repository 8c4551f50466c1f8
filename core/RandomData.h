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
// Nine random digits and the check digit that makes an Ontario health number.
QString RandomHealthNumber();

// Waits that many seconds by the time of day, letting window events run
// meanwhile; across midnight the wait goes on.
void PauseSeconds(long seconds);
