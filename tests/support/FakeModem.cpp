/*
 * Plays the modem at the far end of a pseudo-terminal from a list of rows. The constructor enters
 * the slave's path as the setting for COM3, so the program opens it as its port, and a timer on
 * the test's clock calls pump(). That takes in what the program sent and works the rows in order
 * until one has to wait. Rows are timed on the virtual clock, whereas the kernel passes bytes on
 * in real time, so the waits for delivery use real time.
 */
#include "tests/support/FakeModem.h"

#include "core/modSettings.h"
#include "tests/support/Waits.h"

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kDeliveryMs = kGenerousWaitMs;  // real time the kernel may take to pass bytes on

// Without raw mode the terminal would echo input and translate line ends, and the bytes would not
// cross unchanged.
void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

// Shows control bytes by number, so that "AT\r" reads AT#13 in the transcript and the failures.
QString visible(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32)
            out += QLatin1Char('#') + QString::number(u);
        else
            out += QChar(u);
    }
    return out;
}

}  // namespace

PtyPair::PtyPair()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: " << errno;
        return;
    }
    makeRaw(m_master);
    makeRaw(m_slave);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

// Appends to buf and drains whatever is there before looking at the time; with realMs 0 it takes
// what is ready and returns.
void PtyPair::readMaster(QByteArray& buf, int realMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            buf.append(chunk, n);
            continue;
        }
        const qint64 left = realMs - waited.elapsed();
        if (left <= 0)
            return;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            return;
    }
}

int PtyPair::slaveReadable() const
{
    int n = 0;
    return ioctl(m_slave, FIONREAD, &n) == 0 ? n : 0;
}

bool PtyPair::writeToSlave(const QByteArray& bytes)
{
    // Bytes still unread count too: with 3 waiting and 10 to send, the loop below waits until 13
    // are readable.
    const int before = slaveReadable();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            done += n;
    }
    // The program reads only from its own descriptor of the same slave, and
    // only while events run, which they do not while the fake works.
    QElapsedTimer waited;
    waited.start();
    while (slaveReadable() < before + bytes.size()) {
        if (waited.elapsed() > kDeliveryMs)
            return false;
        usleep(200);
    }
    return true;
}

FakeModem::FakeModem(Clock& clock) : m_clock(clock)
{
    SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("COM3"), m_pty.slavePath());
    SetCarrierSource(this);
    m_timer = std::make_unique<ClockTimer>();
    m_timer->setInterval(10);
    QObject::connect(m_timer.get(), &ClockTimer::timeout, [this] { pump(); });
    m_timer->setEnabled(true);
}

FakeModem::~FakeModem()
{
    // Withdrawn here so that no carrier query reaches a destroyed object.
    SetCarrierSource(nullptr);
}

FakeModem& FakeModem::then(const ModemStep& step)
{
    m_steps.push_back(step);
    return *this;
}

FakeModem& FakeModem::connects(const QString& number, qint64 afterMs)
{
    expect("ATDT" + number.toLatin1() + "\r");
    silence(afterMs);
    reply("CONNECT 57600\r\n");
    // This row follows the reply within the same pump(), so the carrier is already on when the
    // program gets to read CONNECT.
    return carrier(true);
}

FakeModem& FakeModem::answers(const QString& number, const QByteArray& answer, qint64 afterMs)
{
    expect("ATDT" + number.toLatin1() + "\r");
    silence(afterMs);
    return reply(answer);
}

bool FakeModem::carrierDetect(QSerialPort&)
{
    return m_carrier;
}

void FakeModem::note(const QString& prefix, const QByteArray& bytes)
{
    m_transcript << prefix + visible(bytes);
}

void FakeModem::takeIn(const QByteArray& fresh)
{
    if (fresh.isEmpty())
        return;
    m_pending += fresh;
    m_all += fresh;
    note(QStringLiteral("> "), fresh);
}

void FakeModem::pump()
{
    // A call made while a pump is under way does nothing, so a row is never worked twice.
    if (m_pumping)
        return;
    m_pumping = true;
    // What the program sent meanwhile, also when no row waits for it.
    {
        QByteArray fresh;
        m_pty.readMaster(fresh, 0);
        takeIn(fresh);
    }
    while (!m_steps.empty()) {
        ModemStep& step = m_steps.front();
        // -1 marks a front row not yet begun. Its time counts from when it comes to the front, so
        // the silence after a dial row starts once the dialling has been received.
        if (m_rowStart < 0)
            m_rowStart = m_clock.tickMs();
        const qint64 elapsed = m_clock.tickMs() - m_rowStart;
        // A row is done unless its case says otherwise; several rows can therefore finish in one
        // call.
        bool finished = true;
        switch (step.kind) {
        case ModemStep::Expect: {
            // The program answers only what it has read: wait until it has.
            if (m_awaitRead && m_pty.slaveReadable() > 0) {
                finished = false;
                break;
            }
            m_awaitRead = false;
            // A read of the master takes in what the program's writes left
            // on their way, so a pending row keeps its virtual time. Past the
            // deadline the bytes get a last bounded real-time wait.
            if (!m_pending.contains(step.bytes) && step.ms > 0 && elapsed > step.ms) {
                // Reached only by a row with a deadline, as ms 0 waits without end. The virtual
                // clock can pass the deadline while the bytes are still on their way in the
                // kernel.
                QElapsedTimer waited;
                waited.start();
                while (!m_pending.contains(step.bytes) && waited.elapsed() < kDeliveryMs) {
                    QByteArray fresh;
                    m_pty.readMaster(fresh, 50);
                    takeIn(fresh);
                }
                if (!m_pending.contains(step.bytes)) {
                    m_failures << QStringLiteral("not received by ") + QString::number(step.ms) + QStringLiteral(" ms: ") +
                                      visible(step.bytes);
                    break;  // the row is dropped
                }
            }
            const qsizetype at = m_pending.indexOf(step.bytes);
            if (at < 0) {
                finished = false;
                break;
            }
            // What came before the match goes as well: with "ATZ\rATDT5\rAT" pending, a row for
            // "ATDT5\r" leaves "AT" for the next one.
            m_pending.remove(0, at + step.bytes.size());
            break;
        }
        case ModemStep::Reply:
            note(QStringLiteral("< "), step.bytes);
            if (!m_pty.writeToSlave(step.bytes))
                m_failures << QStringLiteral("not delivered: ") + visible(step.bytes);
            // Keeps the next expected row from matching until the program has read this reply.
            m_awaitRead = true;
            break;
        case ModemStep::Carrier:
            m_carrier = step.on;
            m_transcript << (step.on ? QStringLiteral("~ carrier on") : QStringLiteral("~ carrier off"));
            break;
        case ModemStep::Silence:
            finished = elapsed >= step.ms;
            break;
        }
        if (!finished)
            break;
        // Drops the front row, which ends the use of step, and clears the start time for the next
        // one.
        m_steps.pop_front();
        m_rowStart = -1;
    }
    m_pumping = false;
}
