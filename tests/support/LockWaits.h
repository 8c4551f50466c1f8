#pragma once
// Another workstation's lock, met by the test's own connection: every pause
// the database layer asks for while it waits is counted and handed to step,
// which may let the other connection go on; no time passes. The real pause
// is back when this goes.
#include "platform/db/Dao.h"

#include <functional>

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
