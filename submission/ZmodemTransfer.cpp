/*
 * Runs a file transfer as a child process, sz to send and rz to receive, working directly on the
 * open line's descriptor. The starts on a ModemLine take its descriptor and a carrier test and
 * hand them to the descriptor versions, which end in start. After that the caller polls running(),
 * which notices the child's exit, a lost carrier or a stall, and then reads status(): 0 for
 * success, 1 while running, otherwise the reason it ended.
 */
#include "submission/ZmodemTransfer.h"

#include "platform/Clock.h"
#include "platform/serial/ModemLine.h"

namespace {

constexpr int kRunning = 1;
constexpr int kAborted = -1;
constexpr int kLostConnection = 8;
constexpr int kTimedOut = 9;

std::function<bool()> CarrierOf(ModemLine& line)
{
    // A line that never had carrier (a direct cable) cannot lose it.
    if (!line.lastCarrier())
        return nullptr;
    // The test holds a reference to line, so the line must outlive the transfer.
    return [&line] { return line.portOpen() && line.lastCarrier(); };
}

}  // namespace

void ZmodemTransfer::startSend(ModemLine& line, const QString& filePath)
{
    startSendOn(line.descriptor(), filePath, CarrierOf(line));
}

void ZmodemTransfer::startReceive(ModemLine& line, const QString& folder)
{
    startReceiveOn(line.descriptor(), folder, CarrierOf(line));
}

void ZmodemTransfer::startSendOn(int fd, const QString& filePath, std::function<bool()> carrier)
{
    // After "--" a path that starts with a dash is not read as an option.
    start(QStringLiteral("sz"), {QStringLiteral("--binary"), QStringLiteral("--"), filePath}, fd, QString(),
          std::move(carrier));
}

void ZmodemTransfer::startReceiveOn(int fd, const QString& folder, std::function<bool()> carrier)
{
    // Restricted: the sender's names may not climb out of the folder.
    start(QStringLiteral("rz"), {QStringLiteral("--binary"), QStringLiteral("--restricted")}, fd, folder,
          std::move(carrier));
}

ZmodemTransfer::~ZmodemTransfer()
{
    if (m_child && m_child->running())
        m_child->kill();
}

void ZmodemTransfer::start(const QString& program, const QStringList& arguments, int fd, const QString& folder,
                           std::function<bool()> carrier)
{
    m_child.reset();
    m_carrier = std::move(carrier);
    m_child = Processes().startOnLine(program, arguments, fd, folder);
    if (!m_child) {
        m_running = false;
        m_status = kAborted;
        return;
    }
    m_running = true;
    m_status = kRunning;
    m_progress = -1;
    m_progressTick = TickCount();
}

void ZmodemTransfer::end(int status)
{
    if (m_child && m_child->running())
        m_child->kill();
    m_running = false;
    m_status = status;
}

// The child's exit is looked at before the carrier, so a host that hangs up once the child has
// finished does not turn a success into a lost connection.
bool ZmodemTransfer::running()
{
    if (!m_running)
        return false;
    if (!m_child->running()) {
        end(m_child->exitCode() == 0 ? 0 : kAborted);
        return false;
    }
    if (m_carrier && !m_carrier()) {
        end(kLostConnection);
        return false;
    }
    const qint64 progress = m_child->progress();
    if (progress != m_progress) {
        m_progress = progress;
        m_progressTick = TickCount();
    } else if (TickCount() - m_progressTick >= qint64(kStallSeconds) * 1000) {
        end(kTimedOut);
        return false;
    }
    return true;
}

int ZmodemTransfer::status()
{
    return m_status;
}
