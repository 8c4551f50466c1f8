#pragma once
// Stands for the file transfer: the host gets a sent file's bytes at the
// start, a receive delivers the next scripted files into the folder, and the
// transfer runs for a few polls before it ends with the scenario's status.
#include "submission/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class ScriptedTransfer final : public FileTransfer {
public:
    using Files = std::vector<std::pair<QString, QByteArray>>;
    explicit ScriptedTransfer(int endStatus, int polls = 3) : m_end(endStatus), m_polls(polls) {}
    void startSend(ModemLine& /*line*/, const QString& filePath) override
    {
        QFile f(filePath);
        if (f.open(QIODevice::ReadOnly))
            sent->push_back(f.readAll());
        m_left = m_polls;
    }
    // Writes the names as given, as a careless receiver would.
    void startReceive(ModemLine& /*line*/, const QString& folder) override
    {
        folders->push_back(folder);
        if (!deliveries.empty()) {
            for (const auto& [name, bytes] : deliveries.front()) {
                QFile f(folder + QLatin1Char('/') + name);
                if (f.open(QIODevice::WriteOnly))
                    f.write(bytes);
            }
            deliveries.pop_front();
        }
        m_left = m_polls;
    }
    bool running() override { return m_left-- > 0; }
    int status() override { return m_left >= 0 ? 1 : m_end; }

    std::shared_ptr<std::vector<QByteArray>> sent = std::make_shared<std::vector<QByteArray>>();
    std::shared_ptr<std::vector<QString>> folders = std::make_shared<std::vector<QString>>();
    std::deque<Files> deliveries;

private:
    int m_end;
    int m_polls;
    int m_left = 0;
};

// Hands each session form the test's one transfer.
class SharedTransfer final : public FileTransfer {
public:
    explicit SharedTransfer(FileTransfer& to) : m_to(to) {}
    void startSend(ModemLine& line, const QString& filePath) override { m_to.startSend(line, filePath); }
    void startReceive(ModemLine& line, const QString& folder) override { m_to.startReceive(line, folder); }
    bool running() override { return m_to.running(); }
    int status() override { return m_to.status(); }

private:
    FileTransfer& m_to;
};
