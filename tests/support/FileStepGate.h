#pragma once
// A gate before the file steps of platform/FileSteps.h for the life of the
// object: it counts the steps, and may make the n-th fail or stop the program
// there as a crash would. After a crash every later step is refused as well,
// so no clean-up a killed program would never run can touch the disk.
#include "platform/FileSteps.h"

#include <QString>
#include <QStringList>
#include <functional>

// Thrown at the crash: derived from nothing, so no handler of the program
// catches it on the way out.
struct SimulatedCrash {};

class FileStepGate {
public:
    enum class Mode { Count, FailAt, CrashAt };

    explicit FileStepGate(Mode mode = Mode::Count, int at = 0) : m_mode(mode), m_at(at)
    {
        filesteps::SetGate([this](filesteps::Step step, const QString& path) { return pass(step, path); });
    }
    // Fails every step named so ("Rename medical-c.mdb"), letting the others through.
    explicit FileStepGate(const QString& failing) : FileStepGate(Mode::Count) { m_failing = failing; }
    ~FileStepGate() { filesteps::SetGate({}); }
    FileStepGate(const FileStepGate&) = delete;
    FileStepGate& operator=(const FileStepGate&) = delete;

    // Called before each step with its name ("Rename medical-c.mdb"): where a
    // test's second workstation tries the file.
    void onStep(std::function<void(const QString& step)> call) { m_onStep = std::move(call); }

    // Steps seen so far, crashed or failed ones included.
    int count() const { return m_count; }
    // "Rename medical-c.mdb" and the like, in order.
    const QStringList& steps() const { return m_steps; }

private:
    static QString nameOf(filesteps::Step step)
    {
        switch (step) {
        case filesteps::Step::Create: return QStringLiteral("Create");
        case filesteps::Step::Copy: return QStringLiteral("Copy");
        case filesteps::Step::Sync: return QStringLiteral("Sync");
        case filesteps::Step::SyncFolder: return QStringLiteral("SyncFolder");
        case filesteps::Step::Link: return QStringLiteral("Link");
        case filesteps::Step::Rename: return QStringLiteral("Rename");
        case filesteps::Step::Remove: return QStringLiteral("Remove");
        case filesteps::Step::Mode: return QStringLiteral("Mode");
        }
        return {};
    }

    bool pass(filesteps::Step step, const QString& path)
    {
        if (m_crashed)
            return false;
        ++m_count;
        m_steps << nameOf(step) + QLatin1Char(' ') + path.section(QLatin1Char('/'), -1);
        if (m_onStep)
            m_onStep(m_steps.last());
        if (m_steps.last() == m_failing)
            return false;
        if (m_count != m_at)
            return true;
        if (m_mode == Mode::CrashAt) {
            m_crashed = true;
            throw SimulatedCrash{};
        }
        return m_mode != Mode::FailAt;
    }

    Mode m_mode;
    int m_at;
    int m_count = 0;
    bool m_crashed = false;
    QString m_failing;
    QStringList m_steps;
    std::function<void(const QString&)> m_onStep;
};
