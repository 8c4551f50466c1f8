#pragma once
// Another workstation's lock, met by the test's own connection: every pause
// the database layer asks for while it waits is counted and handed to step,
// which may let the other connection go on; no time passes. The real pause
// is back when this goes.
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QStringList>
#include <functional>
#include <memory>

class ScriptedLockWaits {
public:
    // step gets the number of the pause (1 for the first).
    explicit ScriptedLockWaits(std::function<void(int pause)> step = {}) : m_step(std::move(step))
    {
        dao::SetLockWait([this](int ms) {
            ++pauses;
            waitedMs += ms;
            if (m_step)
                m_step(pauses);
        });
    }
    ~ScriptedLockWaits() { dao::SetLockWait({}); }
    ScriptedLockWaits(const ScriptedLockWaits&) = delete;
    ScriptedLockWaits& operator=(const ScriptedLockWaits&) = delete;

    int pauses = 0;
    int waitedMs = 0;  // what the pauses would have lasted

private:
    std::function<void(int)> m_step;
};

// Another workstation on the same file writing one statement after another,
// each in a write transaction of its own: the first is under way (holding
// the lock) once this is made, and each pause of the test's connection
// commits one and begins the next, so the test's write comes after them all.
class OtherWorkstationWrites {
public:
    OtherWorkstationWrites(const QString& file, const QStringList& statements)
        : m_db(dao::Database::Open(file)), m_left(statements),
          m_waits([this](int) { next(); })
    {
        next();
    }
    ~OtherWorkstationWrites()
    {
        if (m_db->InTransaction())
            m_db->Rollback();
        m_db->Close();
    }
    int pauses() const { return m_waits.pauses; }
    bool done() const { return m_left.isEmpty() && !m_db->InTransaction(); }

private:
    void next()
    {
        if (m_db->InTransaction())
            m_db->CommitTrans();
        if (m_left.isEmpty())
            return;
        dao::BeginTransImmediate(*m_db);
        m_db->Execute(m_left.takeFirst(), dao::dbFailOnError);
    }
    std::shared_ptr<dao::Database> m_db;
    QStringList m_left;
    ScriptedLockWaits m_waits;
};
