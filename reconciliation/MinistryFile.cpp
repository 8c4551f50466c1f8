#include "reconciliation/MinistryFile.h"

#include "core/modFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sodium.h>
#include <thread>

namespace {

constexpr qint64 kBlockSize = 256 * 1024;

}  // namespace

const char* FirstLineEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return p;
    return end;
}

namespace {

// Whether [p, p + len) holds a CR or LF; len at least 16.
bool holdsLineEnd(const char* p, qsizetype len)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const auto ends = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    };
    // The last 16 bytes overlap the parts before them.
    __m128i any = ends(p + len - 16);
    for (qsizetype i = 0; i + 16 < len; i += 16)
        any = _mm_or_si128(any, ends(p + i));
    return _mm_movemask_epi8(any) != 0;
#else
    return FirstLineEnd(p, p + len) != p + len;
#endif
}

QString lastPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

QString MinistryFileNameAsGiven(const QString& path)
{
    return lastPart(path);
}

QString MarkedMinistryFileName(const QString& path)
{
    return lastPart(path).toUpper();
}

QString MinistryFileName(const QString& path)
{
    QString name = MarkedMinistryFileName(path);
    qsizetype marks = 0;
    while (marks < name.size() && name[marks] == QLatin1Char('!'))
        ++marks;
    return name.mid(marks);
}

bool IsMinistryFileName(const QString& name)
{
    static const QRegularExpression names(
        QStringLiteral("^!*(?:[HPSEB][A-L][A-Z0-9]{2,6}\\.[0-9]{3}|L[A-Z0-9]{1,7}\\.(?:ZIP|XML)|RESPONSE\\.TXT|"
                       "OBEC[A-Z0-9]{0,4}\\.TXT)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

bool IsRejectMessageName(const QString& name)
{
    static const QRegularExpression names(QStringLiteral("^!*X[A-L][A-Z0-9]{2,6}\\.[0-9]{3}$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

MinistryFileKind MinistryFileKindOf(const QString& name)
{
    if (name == QLatin1String("RESPONSE.TXT"))
        return MinistryFileKind::Responses;
    const QChar first = name.isEmpty() ? QChar() : name[0];
    switch (first.unicode()) {
    case 'B': return MinistryFileKind::BatchEdit;
    case 'E': return MinistryFileKind::ErrorReport;
    case 'P':
    case 'S': return MinistryFileKind::Remittance;
    case 'L': return MinistryFileKind::Enrolment;
    default: return MinistryFileKind::Unknown;
    }
}

QString RemittanceGroupNumber(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 2);
    if (dot < 0)
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("LoadData"));
    const QString group = name.mid(2, dot - 2);
    return group.size() == 4 ? group : QStringLiteral("0000");
}

namespace {

// The file whose lines gLinesRead counts, for the record messages.
QString& LinesFile()
{
    static QString path;
    return path;
}

}  // namespace

bool MinistryFileReader::Open(const QString& path)
{
    Close();
    gLinesRead = 0;
    LinesFile() = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    m_open = true;
    return true;
}

void MinistryFileReader::Close()
{
    if (m_file.isOpen())
        m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_size = 0;
    m_consumed = 0;
    m_eof = false;
    m_open = false;
    m_lastLength = 0;
    m_lastProgress = -1;
}

bool MinistryFileReader::Fill()
{
    if (m_eof)
        return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlockSize);
    const qint64 got = m_file.read(m_buffer.data() + had, kBlockSize);
    if (got < 0) {
        m_buffer.resize(had);
        RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("LoadData"));
    }
    m_buffer.resize(had + got);
    if (got == 0)
        m_eof = true;
    return got > 0;
}

bool MinistryFileReader::ReadLine(QByteArrayView& line)
{
    if (!m_open)
        return false;
    // The records of a file are mostly of one length: a line as long as the
    // last one is taken with one test for a line end inside it. Its end must
    // not be the buffer's last byte (a CR's LF may follow in the next block).
    const qsizetype length = m_lastLength;
    if (length >= 16 && m_pos + length + 1 < m_buffer.size()) {
        const char* p = m_buffer.constData() + m_pos;
        const char end = p[length];
        if ((end == '\r' || end == '\n') && !holdsLineEnd(p, length)) {
            line = QByteArrayView(p, length);
            const qsizetype next = length + (end == '\r' && p[length + 1] == '\n' ? 2 : 1);
            m_consumed += next;
            m_pos += next;
            ++gLinesRead;
            return true;
        }
    }
    qsizetype from = m_pos;
    for (;;) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        // The first CR or LF from `from` on.
        const qsizetype end = FirstLineEnd(data + from, data + size) - data;
        // A CR as the last byte of the buffer may have its LF in the next block.
        if (end < size && !(data[end] == '\r' && end + 1 == size && !m_eof)) {
            line = QByteArrayView(data + m_pos, end - m_pos);
            m_lastLength = line.size();
            qsizetype next = end + 1;
            if (data[end] == '\r' && next < size && data[next] == '\n')
                ++next;
            m_consumed += next - m_pos;
            m_pos = next;
            ++gLinesRead;
            return true;
        }
        const qsizetype scanned = end - m_pos;
        if (!Fill()) {
            if (m_pos >= m_buffer.size())
                return false;
            // The last line, without an end.
            line = QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            if (line.endsWith('\r'))
                line.chop(1);
            m_consumed += m_buffer.size() - m_pos;
            m_pos = m_buffer.size();
            ++gLinesRead;
            return true;
        }
        from = m_pos + scanned;
    }
}

bool MinistryFileReader::OnlyEmptyLinesFollow()
{
    const long emptyLine = gLinesRead;
    QByteArrayView raw;
    bool end = true;
    while (end && ReadLine(raw))
        end = raw.isEmpty();
    gLinesRead = emptyLine;
    return end;
}

void MinistryFileReader::Latin1(QByteArrayView raw, QString& text)
{
    text.resize(raw.size());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < raw.size(); ++i)
        out[i] = char16_t(uchar(raw[i]));
}

// ---- RecordDigest ------------------------------------------------------------------

// BLAKE2b-256 by libsodium, which is faster, or by Qt when libsodium does
// not start: the same digest.
class Blake2b256 {
public:
    Blake2b256()
    {
        static const bool sodium = sodium_init() >= 0;
        m_sodium = sodium;
        if (m_sodium)
            crypto_generichash_init(&m_state, nullptr, 0, 32);
    }
    void add(QByteArrayView bytes)
    {
        if (m_sodium)
            crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<unsigned long long>(bytes.size()));
        else
            m_qt.addData(bytes);
    }
    QByteArray result()
    {
        if (!m_sodium)
            return m_qt.result();
        QByteArray out(32, '\0');
        crypto_generichash_final(&m_state, reinterpret_cast<unsigned char*>(out.data()), 32);
        return out;
    }

private:
    bool m_sodium = false;
    crypto_generichash_state m_state{};
    QCryptographicHash m_qt{QCryptographicHash::Blake2b_256};
};

// The thread that hashes the blocks handed to it, in turn. Each block is
// its own once handed; it gives emptied ones back for the reader to fill.
class DigestWorker {
public:
    DigestWorker() : thread([this] { run(); }) {}
    DigestWorker(const DigestWorker&) = delete;
    DigestWorker& operator=(const DigestWorker&) = delete;
    // Unless finished, what is left unhashed is dropped: no one will ask.
    ~DigestWorker()
    {
        if (!thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            abandoned = true;
            stopping = true;
            closing = true;
        }
        wake.notify_one();
        thread.join();
    }
    void put(QByteArray&& block, QByteArray& next)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            blocks.push_back(std::move(block));
            if (!spare.empty()) {
                next = std::move(spare.back());
                spare.pop_back();
            }
        }
        wake.notify_one();
    }
    // No block follows: the thread ends once it has hashed those it holds.
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        wake.notify_one();
    }
    // Waits for the thread.
    QByteArray finish()
    {
        close();
        thread.join();
        return hash.result();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closing || !blocks.empty(); });
            if (abandoned)
                return;
            if (blocks.empty())
                return;
            QByteArray block = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            // In parts, so that a digest no one will ask for stops soon:
            // its model is being freed and waits for this thread.
            constexpr qsizetype kPart = 16 * 1024;
            for (qsizetype at = 0; at < block.size() && !stopping.load(std::memory_order_relaxed); at += kPart)
                hash.add(QByteArrayView(block).sliced(at, std::min(kPart, block.size() - at)));
            block.resize(0);
            lock.lock();
            spare.push_back(std::move(block));
        }
    }

    Blake2b256 hash;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> blocks;
    std::vector<QByteArray> spare;  // hashed blocks, for the reader to fill again
    bool closing = false;
    bool abandoned = false;
    std::atomic<bool> stopping{false};  // abandoned, as seen without the lock
    std::thread thread;             // last: it starts once the rest is made
};

struct PendingDigest::State {
    std::mutex mutex;
    std::unique_ptr<DigestWorker> worker;  // until the result is taken
    QByteArray bytes;
};

QByteArray PendingDigest::Result() const
{
    if (!m_state)
        return QByteArray();
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->worker) {
        m_state->bytes = m_state->worker->finish();
        m_state->worker.reset();
    }
    return m_state->bytes;
}

RecordDigest::RecordDigest() : m_block(kBlock, Qt::Uninitialized) {}

RecordDigest::~RecordDigest() = default;

void RecordDigest::Hand()
{
    if (!m_worker)
        m_worker = std::make_unique<DigestWorker>();
    QByteArray next;
    m_block.resize(m_fill);
    m_worker->put(std::move(m_block), next);
    m_block = std::move(next);
    m_block.resize(kBlock);
    m_fill = 0;
}

QByteArray RecordDigest::Result()
{
    if (!m_worker) {
        Blake2b256 hash;
        m_block.resize(m_fill);
        hash.add(m_block);
        m_block.resize(kBlock);
        m_fill = 0;
        return hash.result();
    }
    return Pending().Result();
}

PendingDigest RecordDigest::Pending()
{
    PendingDigest pending;
    pending.m_state = std::make_shared<PendingDigest::State>();
    if (!m_worker) {
        // A small file: hashed at once.
        pending.m_state->bytes = Result();
        return pending;
    }
    if (m_fill > 0)
        Hand();
    m_worker->close();
    pending.m_state->worker = std::move(m_worker);
    return pending;
}

// ---- Progress and messages ----------------------------------------------------------

QString LastingText(const QString& text)
{
    if (text.isNull())
        return text;
    static std::mutex mutex;
    static auto* const store = new QSet<QString>;  // never freed: the texts refer to it
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = store->constFind(text);
    if (it == store->cend()) {
        if (store->size() >= kMaxLastingTexts)
            return text;
        // The store owns its characters: text may be a view of another's.
        it = store->insert(QString(text.unicode(), text.size()));
    }
    return QString::fromRawData(it->constData(), it->size());
}

bool MinistryFileReader::ProgressDue()
{
    const qint64 now = TickCount();
    if (m_lastProgress >= 0 && now - m_lastProgress < kProgressMs)
        return false;
    m_lastProgress = now;
    return true;
}

void ShowReadProgress(MinistryFileReader& file, QLabel* lblCount)
{
    if (!file.ProgressDue())
        return;
    if (lblCount) {
        const qint64 size = std::max<qint64>(file.Size(), 1);
        const qint64 percent = std::min<qint64>(file.BytesRead() * 100 / size, 100);
        lblCount->setText(QString::number(gLinesRead) + QStringLiteral(" Lines Read (") + QString::number(percent)
                          + QStringLiteral("% done)"));
    }
    DoEvents();
}

void ShowLineError(const QString& text, const QString& value, const QString& expected)
{
    QString message = text + QStringLiteral("\r\n");
    if (!value.isEmpty())
        message += QStringLiteral("Value\t") + value + QStringLiteral("\r\nExpected\t") + expected + QStringLiteral("\r\n");
    message += QStringLiteral("Line #\t") + QString::number(gLinesRead);
    // Several files are read in one run: the box says which one is meant.
    if (!LinesFile().isEmpty())
        message += QStringLiteral("\r\nFile\t") + LinesFile();
    MsgBox(message, vbExclamation, QStringLiteral("Error"));
}
