/*
 * A thread polls both pseudo-terminals: before the call is up it hands each byte to commandByte,
 * afterwards it passes whole chunks to the other side. The call state changes under m_mutex, while
 * the counters and flags read from outside are atomic. setCarrier publishes the carrier in a file,
 * which ModemPairCarrier reads back.
 */
#include "tests/support/ModemPair.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ModemPair::ModemPair(const QString& carrierFile) : m_carrierFile(carrierFile)
{
    // Written before the thread starts, so a 1 left from an earlier call is gone and this write
    // cannot undo the one an ATA brings.
    setCarrier(false);
    m_thread = std::thread([this] { run(); });
}

ModemPair::~ModemPair()
{
    // The thread uses the terminals, so it has to end before the members go; run looks at the flag
    // once per pass.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString ModemPair::commands(int side) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_side[side].commands;
}

void ModemPair::setCarrier(bool on)
{
    // QSaveFile replaces the file on commit, so a reader finds the old digit or the new one, not a
    // half-written file.
    QSaveFile f(m_carrierFile);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(on ? "1" : "0");
        f.commit();
    }
}

void ModemPair::drop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped = true;
    m_online = false;
    setCarrier(false);
}

void ModemPair::write(int side, const QByteArray& bytes)
{
    const int fd = m_side[side].pty.master();
    qsizetype done = 0;
    const qint64 start = NowMs();
    while (done < bytes.size() && NowMs() - start < 10000) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }
}

void ModemPair::commandByte(int side, char c)
{
    Side& s = m_side[side];
    const auto u = static_cast<unsigned char>(c);
    s.commands += u < 32 ? QLatin1Char('#') + QString::number(u) : QString(QChar(u));
    if (c != '\r') {
        if (c != '\n')
            s.command += c;
        return;
    }
    const QByteArray command = s.command.trimmed().toUpper();
    s.command.clear();
    if (command.startsWith("ATDT")) {
        m_caller = side;
        // Due at once: run checks the ring time at the end of the same pass.
        m_nextRingMs = NowMs();
    } else if (command == "ATA" && m_caller == 1 - side) {
        // Before any dialling m_caller is -1, which matches neither side, so ATA then gets the
        // plain OK, as it does from the caller itself.
        write(0, "\r\nCONNECT 57600\r\n");
        write(1, "\r\nCONNECT 57600\r\n");
        m_online = true;
        setCarrier(true);
    } else if (command.startsWith("AT")) {
        write(side, "\r\nOK\r\n");
    }
}

void ModemPair::run()
{
    while (!m_stop) {
        pollfd p[2] = {{m_side[0].pty.master(), POLLIN, 0}, {m_side[1].pty.master(), POLLIN, 0}};
        ::poll(p, 2, 20);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int side = 0; side < 2; ++side) {
            char chunk[4096];
            const ssize_t n = ::read(m_side[side].pty.master(), chunk, sizeof chunk);
            if (n <= 0 || m_dropped)
                continue;
            if (m_online) {
                write(1 - side, QByteArray(chunk, n));
                m_relayed += n;
                // Checked after the chunk has passed, so the count may overshoot: with a limit of
                // 5000, two chunks of 4096 both go through and the line dies at 8192.
                if (m_dropAfter > 0 && m_relayed >= m_dropAfter) {
                    m_dropped = true;
                    m_online = false;
                    setCarrier(false);
                }
            } else {
                for (ssize_t i = 0; i < n; ++i)
                    commandByte(side, chunk[i]);
            }
        }
        if (m_caller >= 0 && !m_online && !m_dropped && NowMs() >= m_nextRingMs) {
            write(1 - m_caller, "\r\nRING\r\n");
            m_nextRingMs = NowMs() + 2000;
        }
    }
}

ModemPairCarrier::ModemPairCarrier(const QString& carrierFile) : m_file(carrierFile)
{
    SetCarrierSource(this);
}

ModemPairCarrier::~ModemPairCarrier()
{
    SetCarrierSource(nullptr);
}

bool ModemPairCarrier::carrierDetect(QSerialPort& /*port*/)
{
    QFile f(m_file);
    // A file that cannot be opened counts as no carrier.
    return f.open(QIODevice::ReadOnly) && f.read(1) == "1";
}
