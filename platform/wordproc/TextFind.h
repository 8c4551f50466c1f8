#pragma once
// Matching of the word processor's find text on plain text, shared by the
// document back-end (which runs it on each paragraph) and the scripted one.
#include "platform/wordproc/WordProcessor.h"

#include <QRegularExpression>
#include <vector>

struct TextMatch {
    int start = 0;
    int length = 0;
};

class TextFinder {
public:
    explicit TextFinder(const WordFind& find);
    // False for an empty find text or a wildcard pattern that cannot be read.
    bool isValid() const { return m_valid; }
    // Non-overlapping matches, left to right; never an empty match.
    std::vector<TextMatch> findAll(const QString& subject) const;

private:
    QRegularExpression m_re;
    bool m_valid = false;
};

// Every match replaced; count receives the number of replacements.
QString ReplaceAllInText(const QString& subject, const WordFind& find, int* count = nullptr);
