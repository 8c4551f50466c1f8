/*
 * Finds the word processor's search text in a plain string by turning it into a regular
 * expression, either escaped literally or translated from wildcards. A TextFinder compiles the
 * expression once and can then search several strings; ReplaceAllInText builds the changed string
 * from the positions it reports. A search text that cannot be used yields no matches rather than
 * an error.
 */
#include "platform/wordproc/TextFind.h"

namespace {

// Turns the word processor's wildcard syntax into a regular expression.
// Returns an empty string for a pattern it cannot read (an open set).
QString wildcardToRegex(const QString& pattern)
{
    QString re;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*') {
            // The shortest run is taken: "a*c" becomes "a.*?c" and finds "abc" in "abcbc", not the
            // whole text.
            re += QStringLiteral(".*?");
        } else if (c == u'?') {
            re += u'.';
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            // Takes the next character as it stands, so "\*" finds an asterisk. A backslash at the
            // very end has nothing to take and is matched as itself.
            re += QRegularExpression::escape(QString(pattern.at(++i)));
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0)
                return {};
            QString set = pattern.mid(i + 1, close - i - 1);
            bool negate = set.startsWith(u'!');
            if (negate)
                set.remove(0, 1);
            QString body;
            for (qsizetype k = 0; k < set.size(); ++k) {
                const QChar s = set.at(k);
                // A hyphen makes a range only between two characters. "[!0-9]" becomes "[^0-9]",
                // while the last hyphen of "[a-]" is escaped and stands for itself.
                if (s == u'-' && k > 0 && k + 1 < set.size())
                    body += u'-';
                else if (s == u'\\' || s == u']' || s == u'[' || s == u'^' || s == u'-')
                    body += u'\\', body += s;
                else
                    body += s;
            }
            // "[]" and "[!]" name no character, so the whole pattern is given up.
            if (body.isEmpty())
                return {};
            re += (negate ? QStringLiteral("[^") : QStringLiteral("[")) + body + u']';
            i = close;
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    return re;
}

} // namespace

TextFinder::TextFinder(const WordFind& find)
{
    if (find.Text.isEmpty())
        return;
    // Lets "*" and "?" match line breaks inside the text too.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    QString pattern;
    if (find.MatchWildcards) {
        pattern = wildcardToRegex(find.Text);
        if (pattern.isEmpty())
            return;
    } else {
        pattern = QRegularExpression::escape(find.Text);
        if (!find.MatchCase)
            options |= QRegularExpression::CaseInsensitiveOption;
    }
    m_re = QRegularExpression(pattern, options);
    // A set such as "[z-a]" passes the translation but does not compile; the finder is then
    // invalid and finds nothing.
    m_valid = m_re.isValid();
}

std::vector<TextMatch> TextFinder::findAll(const QString& subject) const
{
    std::vector<TextMatch> matches;
    if (!m_valid)
        return matches;
    qsizetype from = 0;
    while (from < subject.size()) {
        // Searching from an offset keeps the positions relative to the whole text, as the callers
        // need them.
        const QRegularExpressionMatch m = m_re.match(subject, from);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart(), length = m.capturedLength();
        if (length == 0) {  // only a pattern like "*" can do this: skip one character
            from = start + 1;
            continue;
        }
        matches.push_back({int(start), int(length)});
        from = start + length;
    }
    return matches;
}

QString ReplaceAllInText(const QString& subject, const WordFind& find, int* count)
{
    const std::vector<TextMatch> matches = TextFinder(find).findAll(subject);
    if (count)
        *count = int(matches.size());
    if (matches.empty())
        return subject;
    QString out;
    out.reserve(subject.size());
    qsizetype at = 0;
    // Copies the gap before each match, then the replacement. For "Dear <n>," with "<n>" matched
    // at 5 for 3 characters, "Dear " and "Ann" are written, and the tail from 8 adds the comma.
    // Replacements are inserted literally and never searched again.
    for (const TextMatch& m : matches) {
        out += QStringView(subject).mid(at, m.start - at);
        out += find.ReplacementText;
        at = m.start + m.length;
    }
    out += QStringView(subject).mid(at);
    return out;
}
