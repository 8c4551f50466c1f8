/*
 * Simulates a label program at the other end of a link. A conversation runs from launch() through
 * connect(), which fails until the start-up delay has passed on the clock, to execute() and
 * request(), and ends with disconnect(). The flags for launched, linked and exited decide which
 * calls succeed.
 */
#include "tests/support/ScriptedLabelProgram.h"

#include "platform/AppError.h"
#include "platform/Clock.h"

ScriptedLabelProgram::ScriptedLabelProgram()
{
    SetLabelProgram(this);
}

ScriptedLabelProgram::~ScriptedLabelProgram()
{
    SetLabelProgram(nullptr);
}

QStringList ScriptedLabelProgram::commands() const
{
    QStringList out;
    for (const QString& entry : conversation)
        if (entry.startsWith(QLatin1String("Execute ")))
            out << entry.mid(8);
    return out;
}

bool ScriptedLabelProgram::answers() const
{
    if (running)
        return true;
    // Launched at tick 1000 with startupMs 3000, it answers from tick 4000 on.
    return m_launched && TickCount() >= m_upAt;
}

bool ScriptedLabelProgram::connect(const QString& app, const QString& topic)
{
    ++connectAttempts;
    // A live link is kept without a second "Link" entry, though the attempt was counted.
    if (m_linked && !m_exited)
        return true;
    m_linked = false;
    if (!answers() || app.compare(application, Qt::CaseInsensitive) != 0
        || topic.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        return false;
    running = true;
    m_linked = true;
    m_exited = false;
    conversation << QStringLiteral("Link ") + app + QLatin1Char('|') + topic;
    return true;
}

void ScriptedLabelProgram::disconnect()
{
    if (m_linked)
        conversation << QStringLiteral("Unlink");
    m_linked = false;
    m_exited = false;
}

bool ScriptedLabelProgram::launch(const QString& programPath)
{
    conversation << QStringLiteral("Launch ") + programPath;
    if (!startable)
        return false;
    m_launched = true;
    m_upAt = TickCount() + startupMs;
    return true;
}

void ScriptedLabelProgram::execute(const QString& command)
{
    if (!m_linked || m_exited)
        RaiseError(errLinkNotOpen, QStringLiteral("No link open"), QStringLiteral("ScriptedLabelProgram"));
    // Recorded before accepts is asked, so refused commands appear in the conversation too.
    conversation << QStringLiteral("Execute ") + command;
    if (accepts && !accepts(command))
        RaiseError(errLinkRefused, QStringLiteral("Command refused"), QStringLiteral("ScriptedLabelProgram"));
    if (command == QLatin1String("Exit")) {
        running = false;
        m_launched = false;
        // m_linked stays set, so disconnect() still records "Unlink", while isConnected() is
        // already false.
        m_exited = true;
    }
}

QString ScriptedLabelProgram::request(const QString& item)
{
    if (!m_linked || m_exited)
        RaiseError(errLinkNotOpen, QStringLiteral("No link open"), QStringLiteral("ScriptedLabelProgram"));
    conversation << QStringLiteral("Request ") + item;
    if (statusReplies.empty())
        return defaultStatus;
    QString reply = statusReplies.front();
    statusReplies.pop_front();
    return reply;
}
