/*
 * Finds and replaces text in the XML of a word-processor part without rebuilding the markup around
 * it. The tokenizer cuts the XML into tags and text with their raw positions, and the scanner
 * turns these into paragraphs made of segments that tie decoded text to a raw range.
 * ReplaceInOfficeXml joins a paragraph's segments, so a match may span several formatting runs,
 * then rewrites the raw ranges that changed. OfficeXmlParagraphs runs the same scan without
 * editing and raises the same errors. Positions refer to the XML as scanned, so it must not change
 * until the edits are applied.
 */
#include "platform/wordproc/OfficeXml.h"

#include "platform/AppError.h"
#include "platform/wordproc/TextFind.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kXmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

constexpr long kErrMalformed = 5792;  // the word processor's "file appears to be corrupted"

// Callers carry on as if the input were sound after their check, so this must not return.
[[noreturn]] void malformed(const QString& what)
{
    RaiseError(kErrMalformed, QStringLiteral("The document is damaged (%1).").arg(what), QStringLiteral("WordProcessor"));
}

// Turns the five named entities and numeric references into characters; an unknown name or an
// ampersand without a semicolon is an error. The result can be shorter than the raw text, so an
// offset in it is no raw offset, which is why a changed segment is later rewritten whole.
QString decodeEntities(QStringView raw)
{
    if (!raw.contains(u'&'))
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            out += raw[i];
            continue;
        }
        const qsizetype semi = raw.indexOf(u';', i);
        if (semi < 0)
            malformed(QStringLiteral("entity"));
        const QStringView name = raw.mid(i + 1, semi - i - 1);
        if (name == u"lt") out += u'<';
        else if (name == u"gt") out += u'>';
        else if (name == u"amp") out += u'&';
        else if (name == u"quot") out += u'"';
        else if (name == u"apos") out += u'\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (!ok)
                malformed(QStringLiteral("character reference"));
            // Going through UCS-4 lets a code above 0xFFFF become a surrogate pair: #x1F600 yields
            // two QChars, while #x41 yields the single letter A.
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        } else {
            malformed(QStringLiteral("entity"));
        }
        i = semi;
    }
    return out;
}

// Quotes are left as they are, so the result suits element content but not attribute values.
QString escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else if (c.unicode() < 0x20 && c != u'\t' && c != u'\n') continue;  // not allowed in XML
        else out += c;
    }
    return out;
}

struct Token {
    enum Kind { Text, Start, End, Other } kind = Other;
    // The end is exclusive: the next token starts there.
    qsizetype start = 0, end = 0;  // raw range
    QStringView name;              // qualified name of a tag
    bool selfClosing = false;
    bool cdata = false;
    QStringView attributes;        // raw attribute text of a start tag
};

// A small pull tokenizer that keeps the exact raw range of every token.
class Tokenizer {
public:
    // The tokenizer keeps a reference and its tokens hold views into the same string, so the XML
    // must outlive both and stay unchanged during the walk.
    explicit Tokenizer(const QString& xml) : m_xml(xml) {}
    bool next(Token& t)
    {
        const qsizetype n = m_xml.size();
        if (m_pos >= n)
            return false;
        t = Token();
        t.start = m_pos;
        if (m_xml[m_pos] != u'<') {
            qsizetype lt = m_xml.indexOf(u'<', m_pos);
            if (lt < 0)
                lt = n;
            t.kind = Token::Text;
            t.end = m_pos = lt;
            return true;
        }
        auto endAt = [&](const QString& marker) {
            const qsizetype e = m_xml.indexOf(marker, m_pos);
            if (e < 0)
                malformed(QStringLiteral("unterminated markup"));
            t.end = m_pos = e + marker.size();
        };
        // The order of the tests matters: comments and CDATA sections also begin with the
        // characters of the general declaration case, so they must be tried before it.
        const QStringView rest = QStringView(m_xml).mid(m_pos);
        if (rest.startsWith(u"<?")) {
            endAt(QStringLiteral("?>"));
        } else if (rest.startsWith(u"<!--")) {
            endAt(QStringLiteral("-->"));
        } else if (rest.startsWith(u"<![CDATA[")) {
            endAt(QStringLiteral("]]>"));
            t.kind = Token::Text;
            t.cdata = true;
        } else if (rest.startsWith(u"<!")) {
            // A bracket before the first closing angle means a DOCTYPE with an internal subset.
            // Its inner declarations contain closing angles of their own, so the search is for the
            // bracket and angle together.
            const qsizetype bracket = m_xml.indexOf(u'[', m_pos), gt = m_xml.indexOf(u'>', m_pos);
            if (bracket >= 0 && gt >= 0 && bracket < gt)
                endAt(QStringLiteral("]>"));
            else
                endAt(QStringLiteral(">"));
        } else {
            // A tag: find its '>' outside quoted attribute values.
            QChar quote;
            qsizetype i = m_pos + 1;
            for (; i < n; ++i) {
                const QChar c = m_xml[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            if (i >= n)
                malformed(QStringLiteral("unterminated tag"));
            t.end = m_pos = i + 1;
            // Drops the angle brackets: a raw tag of 5 characters leaves an inner text of 3, such
            // as w:t.
            QStringView inner = QStringView(m_xml).mid(t.start + 1, t.end - t.start - 2);
            if (inner.startsWith(u'/')) {
                t.kind = Token::End;
                t.name = inner.mid(1).trimmed();
            } else {
                t.kind = Token::Start;
                if (inner.endsWith(u'/')) {
                    t.selfClosing = true;
                    inner.chop(1);
                }
                qsizetype k = 0;
                while (k < inner.size() && !inner[k].isSpace())
                    ++k;
                t.name = inner.left(k);
                t.attributes = inner.mid(k);
            }
            if (t.name.isEmpty())
                malformed(QStringLiteral("tag without a name"));
        }
        return true;
    }

private:
    const QString& m_xml;
    qsizetype m_pos = 0;
};

// Splits the raw attribute text into qualified names and decoded values, allowing blanks around
// the equals sign and either kind of quote. If a name occurs twice, the last value wins. A value
// without quotes is treated as damage.
QHash<QString, QString> parseAttributes(QStringView raw)
{
    QHash<QString, QString> attrs;
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        while (i < n && raw[i].isSpace())
            ++i;
        const qsizetype nameStart = i;
        while (i < n && raw[i] != u'=' && !raw[i].isSpace())
            ++i;
        const QString name = raw.mid(nameStart, i - nameStart).toString();
        while (i < n && raw[i].isSpace())
            ++i;
        if (i >= n || raw[i] != u'=')
            break;
        ++i;
        while (i < n && raw[i].isSpace())
            ++i;
        if (i >= n || (raw[i] != u'"' && raw[i] != u'\''))
            malformed(QStringLiteral("attribute"));
        const QChar quote = raw[i++];
        const qsizetype valueStart = i;
        while (i < n && raw[i] != quote)
            ++i;
        if (!name.isEmpty())
            attrs.insert(name, decodeEntities(raw.mid(valueStart, i - valueStart)));
        // Steps over the closing quote.
        ++i;
    }
    return attrs;
}

// A stretch of paragraph text and the raw range it came from. A text segment covers one text token
// inside its element, tags excluded; an atomic one covers a whole element such as a tab, so
// replacing its range removes the element itself.
struct Segment {
    bool atomic = false;
    qsizetype rawStart = 0, rawEnd = 0;
    QString text;           // decoded text, or the characters an atomic element stands for
    qsizetype tagEnd = -1;  // end of the enclosing text element's start tag (.docx)
    bool preserve = true;   // the enclosing text element keeps its blanks
    bool openElement = false;  // atomic element still waiting for its end tag
};

struct Paragraph {
    std::vector<Segment> segments;
    QString prefix;  // "w:" or "text:": for the markup written into the paragraph
};

struct Element {
    QString ns;
    QString local;
    QString qname;
    qsizetype tagEnd = 0;
    bool preserve = false;
    // Indexes rather than pointers, because the vectors they refer to grow during the scan and may
    // move their contents.
    int paragraph = -1;   // index when this element is a paragraph
    int atomic = -1;      // segment index when this element is an atomic character
    QHash<QString, QString> namespaces;  // declarations made on this element
};

// Walks the tokens with a stack of open elements and collects the paragraphs in the order of their
// start tags. The stack supplies namespaces, inherited blank handling and the check that tags are
// balanced.
class PartScanner {
public:
    PartScanner(const QString& xml, OfficeFormat format) : m_xml(xml), m_format(format) {}

    std::vector<Paragraph> scan()
    {
        Tokenizer tokenizer(m_xml);
        Token t;
        while (tokenizer.next(t)) {
            switch (t.kind) {
            case Token::Start: start(t); break;
            case Token::End: end(t); break;
            case Token::Text: text(t); break;
            case Token::Other: break;
            }
        }
        if (!m_stack.empty())
            malformed(QStringLiteral("unclosed element"));
        // The list is moved out, so a scanner serves for one scan.
        return std::move(m_paragraphs);
    }

private:
    // Searches from the innermost element outwards, so a nearer declaration hides an outer one. An
    // undeclared prefix gives an empty string, which matches neither text namespace.
    QString resolve(const QString& prefix) const
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            const auto found = it->namespaces.constFind(prefix);
            if (found != it->namespaces.constEnd())
                return *found;
        }
        return prefix == QLatin1String("xml") ? kXmlNs : QString();
    }

    static QString prefixOf(const QString& qname)
    {
        const qsizetype colon = qname.indexOf(u':');
        return colon < 0 ? QString() : qname.left(colon + 1);
    }

    int currentParagraph() const { return m_openParagraphs.empty() ? -1 : m_openParagraphs.back(); }

    void start(const Token& t)
    {
        Element e;
        e.qname = t.name.toString();
        e.tagEnd = t.end;
        const QHash<QString, QString> attrs = parseAttributes(t.attributes);
        // Declarations are gathered in a pass of their own because they apply to the very element
        // that carries them, and the hash returns attributes in no fixed order. For xmlns:w, the
        // part after the sixth character, w, becomes the key.
        for (auto it = attrs.constBegin(); it != attrs.constEnd(); ++it) {
            if (it.key() == QLatin1String("xmlns"))
                e.namespaces.insert(QString(), it.value());
            else if (it.key().startsWith(QLatin1String("xmlns:")))
                e.namespaces.insert(it.key().mid(6), it.value());
        }
        const qsizetype colon = e.qname.indexOf(u':');
        e.local = colon < 0 ? e.qname : e.qname.mid(colon + 1);
        const Element* parent = m_stack.empty() ? nullptr : &m_stack.back();
        // Copied before the push below, which may reallocate the stack and leave the parent
        // pointer dangling.
        const QString parentNs = parent ? parent->ns : QString(), parentLocal = parent ? parent->local : QString();
        const bool parentPreserve = parent && parent->preserve;
        m_stack.push_back(std::move(e));
        Element& el = m_stack.back();
        el.ns = resolve(colon < 0 ? QString() : el.qname.left(colon));
        el.preserve = parentPreserve;
        for (auto it = attrs.constBegin(); it != attrs.constEnd(); ++it) {
            const qsizetype c = it.key().indexOf(u':');
            // An element's own xml:space overrides the inherited setting; a value other than
            // preserve turns it off again.
            if (c > 0 && it.key().mid(c + 1) == QLatin1String("space") && resolve(it.key().left(c)) == kXmlNs)
                el.preserve = it.value() == QLatin1String("preserve");
        }

        const bool docx = m_format == OfficeFormat::Docx;
        const QString& textNs = docx ? kWordNs : kTextNs;
        // Elements of other namespaces stay on the stack, so paragraphs nested inside them, as in
        // a text box, are still found.
        if (el.ns != textNs) {
            if (t.selfClosing)
                closeTop();
            return;
        }
        if ((docx && el.local == QLatin1String("p")) ||
            (!docx && (el.local == QLatin1String("p") || el.local == QLatin1String("h")))) {
            Paragraph p;
            p.prefix = prefixOf(el.qname);
            m_paragraphs.push_back(std::move(p));
            el.paragraph = int(m_paragraphs.size()) - 1;
            // Open paragraphs form a stack because one can contain another. Text goes to the
            // innermost, and the outer paragraph resumes when the inner one closes.
            m_openParagraphs.push_back(el.paragraph);
            if (t.selfClosing)
                closeTop();
            return;
        }
        const int para = currentParagraph();
        QString stands;
        if (para >= 0) {
            // The parent must be a run: the same tab name also occurs in paragraph properties,
            // where it defines a tab stop and stands for no character.
            if (docx && parentNs == kWordNs && parentLocal == QLatin1String("r")) {
                if (el.local == QLatin1String("tab"))
                    stands = QStringLiteral("\t");
                else if (el.local == QLatin1String("br") || el.local == QLatin1String("cr"))
                    stands = QStringLiteral("\n");
            } else if (!docx) {
                if (el.local == QLatin1String("tab"))
                    stands = QStringLiteral("\t");
                else if (el.local == QLatin1String("line-break"))
                    stands = QStringLiteral("\n");
                else if (el.local == QLatin1String("s")) {
                    int count = 1;
                    for (auto it = attrs.constBegin(); it != attrs.constEnd(); ++it) {
                        const qsizetype c = it.key().indexOf(u':');
                        // A count of 3 gives one segment of three blanks. A missing, zero or
                        // unreadable count gives one blank, and the upper limit keeps a huge
                        // number from filling memory.
                        if (c > 0 && it.key().mid(c + 1) == QLatin1String("c") && resolve(it.key().left(c)) == kTextNs)
                            count = std::clamp(it.value().toInt(), 1, 10000);
                    }
                    stands = QString(count, u' ');
                }
            }
        }
        if (!stands.isEmpty()) {
            Segment s;
            s.atomic = true;
            s.rawStart = t.start;
            s.rawEnd = t.end;
            s.text = stands;
            s.openElement = !t.selfClosing;
            m_paragraphs[para].segments.push_back(std::move(s));
            el.atomic = int(m_paragraphs[para].segments.size()) - 1;
        }
        if (t.selfClosing)
            closeTop();
    }

    void end(const Token& t)
    {
        if (m_stack.empty() || m_stack.back().qname != t.name)
            malformed(QStringLiteral("mismatched end tag"));
        Element& el = m_stack.back();
        if (el.atomic >= 0) {
            Segment& s = m_paragraphs[currentParagraph()].segments[el.atomic];
            // An element written with separate start and end tags is recorded at its start tag;
            // the range is stretched here so that a replacement takes both tags.
            s.rawEnd = t.end;
            s.openElement = false;
        }
        closeTop();
    }

    void closeTop()
    {
        // Shared by end tags and self-closing tags, so the paragraph stack shrinks in step with
        // the element stack. References to the top element are invalid afterwards.
        if (m_stack.back().paragraph >= 0)
            m_openParagraphs.pop_back();
        m_stack.pop_back();
    }

    void text(const Token& t)
    {
        const int para = currentParagraph();
        if (para >= 0 && !m_stack.empty()) {
            const Element& el = m_stack.back();
            const bool docx = m_format == OfficeFormat::Docx;
            // In .docx, only w:t holds visible text, which keeps deleted text and field
            // instructions out of the search. In .odt, text lies directly in paragraphs, spans and
            // links, so elements of the text namespace count unless they are atomic.
            const bool carriesText = docx ? (el.ns == kWordNs && el.local == QLatin1String("t"))
                                          : (el.ns == kTextNs && el.atomic < 0);
            if (carriesText) {
                Segment s;
                s.rawStart = t.start;
                s.rawEnd = t.end;
                // CDATA is taken literally, without its 9 opening and 3 closing characters: a
                // token of 14 characters holds 2 of text.
                s.text = t.cdata ? QStringView(m_xml).mid(t.start + 9, t.end - t.start - 12).toString()
                                 : decodeEntities(QStringView(m_xml).mid(t.start, t.end - t.start));
                s.tagEnd = el.tagEnd;
                s.preserve = !docx || el.preserve;
                m_paragraphs[para].segments.push_back(std::move(s));
                return;
            }
        }
        if (t.cdata)
            return;
        // Outside paragraphs only blanks and entities are expected; a stray '&' is damage.
        decodeEntities(QStringView(m_xml).mid(t.start, t.end - t.start));
    }

    const QString& m_xml;
    OfficeFormat m_format;
    std::vector<Element> m_stack;
    std::vector<Paragraph> m_paragraphs;
    std::vector<int> m_openParagraphs;
};

struct Edit {
    qsizetype start, end;
    QString text;
};

// The raw markup for a changed run of text inside one text element.
QString markupFor(const QString& text, OfficeFormat format, const QString& prefix)
{
    QString normalised = text;
    // The pair is replaced first so that a Windows line end gives one break, not two.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (format == OfficeFormat::Docx) {
        QString out;
        // Tabs and breaks must stand beside text elements, not inside them. For a, tab, b this
        // writes a, closes the text element, adds a tab element, opens a new text element and
        // writes b; the original end tag then closes the new one.
        const QString reopen = QStringLiteral("<%1t xml:space=\"preserve\">").arg(prefix);
        qsizetype from = 0;
        for (qsizetype i = 0; i < normalised.size(); ++i) {
            const QChar c = normalised[i];
            if (c != u'\t' && c != u'\n')
                continue;
            out += escapeText(QStringView(normalised).mid(from, i - from));
            out += QStringLiteral("</%1t><%1%2/>").arg(prefix, c == u'\t' ? QStringLiteral("tab") : QStringLiteral("br"));
            out += reopen;
            from = i + 1;
        }
        out += escapeText(QStringView(normalised).mid(from));
        return out;
    }
    // Blanks after the first of a run, tabs and line breaks are elements in this format.
    QString out;
    // Three blanks between two words become one plain blank and two blank elements, since plain
    // blanks in a row would be read as one.
    for (qsizetype i = 0; i < normalised.size(); ++i) {
        const QChar c = normalised[i];
        if (c == u'\t')
            out += QStringLiteral("<%1tab/>").arg(prefix);
        else if (c == u'\n')
            out += QStringLiteral("<%1line-break/>").arg(prefix);
        else if (c == u' ' && i > 0 && normalised[i - 1] == u' ')
            out += QStringLiteral("<%1s/>").arg(prefix);
        else
            out += escapeText(QStringView(&normalised.constData()[i], 1));
    }
    return out;
}

// Tabs and breaks count as well because they split the text. In "a ", tab, "b" the whole string
// ends in b, but the first piece ends in a blank and sits under the original start tag, which
// needs the attribute.
bool needsPreserve(const QString& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\t') ||
                               text.contains(u'\n') || text.contains(u'\r'));
}

} // namespace

// Returns the number of replacements. An invalid search returns 0 before the XML is scanned;
// damaged markup raises an error before xml is touched, since changes are collected first and
// applied at the end.
int ReplaceInOfficeXml(QString& xml, OfficeFormat format, const WordFind& find)
{
    const TextFinder finder(find);
    if (!finder.isValid())
        return 0;
    std::vector<Paragraph> paragraphs = PartScanner(xml, format).scan();
    std::vector<Edit> edits;
    std::vector<qsizetype> preservedTags;
    int replaced = 0;

    for (Paragraph& para : paragraphs) {
        QString text;
        std::vector<qsizetype> offsets;
        offsets.reserve(para.segments.size());
        for (const Segment& s : para.segments) {
            // Start of each segment in the joined text: segments "Hel" and "lo" get 0 and 3.
            offsets.push_back(text.size());
            text += s.text;
        }
        const std::vector<TextMatch> matches = finder.findAll(text);
        if (matches.empty())
            continue;

        std::vector<bool> removed(size_t(text.size()), false);
        QHash<qsizetype, QString> inserts;  // paragraph offset -> replacement text placed there
        for (const TextMatch& m : matches) {
            // The replacement goes into the first run of text the match touches.
            qsizetype at = -1;
            for (size_t i = 0; i < para.segments.size(); ++i) {
                const Segment& s = para.segments[i];
                const qsizetype o = offsets[i], e = o + s.text.size();
                if (!s.atomic && o < m.start + m.length && e > m.start) {
                    // With "Hel" and "lo", a match on "ll" covers offsets 2 and 3, so the
                    // replacement goes to 2 and takes the formatting of the first run. If the
                    // match begins on a tab, the replacement moves to the start of the next text
                    // segment it touches.
                    at = std::max<qsizetype>(o, m.start);
                    break;
                }
            }
            // A match made up of atomic elements alone has no text element to receive the
            // replacement, so it is neither changed nor counted.
            if (at < 0)
                continue;
            for (int k = m.start; k < m.start + m.length; ++k)
                removed[size_t(k)] = true;
            inserts.insert(at, find.ReplacementText);
            ++replaced;
        }

        for (size_t i = 0; i < para.segments.size(); ++i) {
            const Segment& s = para.segments[i];
            const qsizetype o = offsets[i];
            QString now;
            bool changed = false;
            // Insertion is tested before removal because the replacement sits at an offset that is
            // itself removed. Replacing "ll" with "XY" in the example gives "HeXY" and "o".
            for (qsizetype k = o; k < o + s.text.size(); ++k) {
                const auto ins = inserts.constFind(k);
                if (ins != inserts.constEnd()) {
                    now += *ins;
                    changed = true;
                }
                if (removed[size_t(k)])
                    changed = true;
                else
                    now += text[k];
            }
            if (!changed)
                continue;
            if (s.atomic) {
                // An element standing for characters stays only while some of them do
                // (only a run of blanks can lose part of itself).
                QString markup;
                // If one blank of a three-blank element is matched, two single-blank elements take
                // its place; a tab or break that was matched leaves nothing.
                for (qsizetype k = 0; k < now.size(); ++k)
                    markup += QStringLiteral("<%1s/>").arg(para.prefix);
                edits.push_back({s.rawStart, s.rawEnd, markup});
                continue;
            }
            edits.push_back({s.rawStart, s.rawEnd, markupFor(now, format, para.prefix)});
            // One text element can hold several segments, for instance around a CDATA section.
            // Remembering its tag keeps the attribute from being added twice, which would make the
            // XML invalid.
            if (format == OfficeFormat::Docx && !s.preserve && needsPreserve(now) &&
                std::find(preservedTags.begin(), preservedTags.end(), s.tagEnd) == preservedTags.end()) {
                preservedTags.push_back(s.tagEnd);
                // An empty range just before the tag's closing angle, so this edit inserts without
                // removing anything.
                edits.push_back({s.tagEnd - 1, s.tagEnd - 1, QStringLiteral(" xml:space=\"preserve\"")});
            }
        }
    }
    if (edits.empty())
        return replaced;
    // Working from the back keeps the remaining positions valid: an edit at 50 does not move one
    // at 10. Sorting is needed because a nested paragraph's segments lie between those of the
    // outer one, yet are collected after them.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    for (const Edit& e : edits)
        xml.replace(e.start, e.end - e.start, e.text);
    return replaced;
}

// Gives one string per paragraph, empty ones included, built from the same segments the
// replacement searches, so tabs, breaks and blank elements appear as characters.
QStringList OfficeXmlParagraphs(const QString& xml, OfficeFormat format)
{
    QStringList out;
    for (const Paragraph& p : PartScanner(xml, format).scan()) {
        QString text;
        for (const Segment& s : p.segments)
            text += s.text;
        out << text;
    }
    return out;
}
