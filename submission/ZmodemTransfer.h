#pragma once
// The product's file transfer: ZMODEM, which carries the file names the
// download needs and several files in one go, done by the sz and rz programs
// working the open line's descriptor. Whether the host speaks ZMODEM after
// its prompts is this class's assumption alone; another protocol goes here.
#include "platform/Process.h"
#include "submission/FileTransfer.h"

#include <functional>
#include <memory>

class ZmodemTransfer final : public FileTransfer {
public:
    ~ZmodemTransfer() override;
    // Seconds without a byte moved before the transfer is given up.
    static constexpr int kStallSeconds = 60;

    void startSend(ModemLine& line, const QString& filePath) override;
    void startReceive(ModemLine& line, const QString& folder) override;
    bool running() override;
    int status() override;

    // The same on a bare descriptor; carrier tells whether the line still
    // holds its carrier (nullptr: a line without one).
    void startSendOn(int fd, const QString& filePath, std::function<bool()> carrier);
    void startReceiveOn(int fd, const QString& folder, std::function<bool()> carrier);

private:
    void start(const QString& program, const QStringList& arguments, int fd, const QString& folder,
               std::function<bool()> carrier);
    void end(int status);
    std::unique_ptr<LineProcess> m_child;
    std::function<bool()> m_carrier;
    int m_status = 0;
    bool m_running = false;
    qint64 m_progress = -1;
    qint64 m_progressTick = 0;
};
