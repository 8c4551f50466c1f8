#pragma once
// The file transfer of a session, behind the session form: what moves a file
// across the open line once the host has asked for it.
#include <QString>
#include <functional>
#include <memory>

class ModemLine;

class FileTransfer {
public:
    virtual ~FileTransfer() = default;
    // Starts sending the file over the line.
    virtual void startSend(ModemLine& line, const QString& filePath) = 0;
    // Starts receiving into the folder, under the names the sender gives.
    virtual void startReceive(ModemLine& line, const QString& folder) = 0;
    // True until the transfer has ended. The final statuses 7, 8 and 9 are
    // above 0 as well, so the status alone cannot tell a transfer has ended.
    virtual bool running() = 0;
    // 0 success, -1 aborted, 7, 8 lost connection, 9 time-out; above 0 while running.
    virtual int status() = 0;
};

// The word the log shows for a transfer status; empty for none.
QString TransferStatusWord(int status);

// Makes the transfer of each new session form; empty (the default) gives the
// product's ZMODEM back-end. Tests install their own.
using FileTransferFactory = std::function<std::unique_ptr<FileTransfer>()>;
void SetFileTransferFactory(FileTransferFactory factory);
std::unique_ptr<FileTransfer> MakeFileTransfer();
