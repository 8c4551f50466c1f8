/*
 * Chooses the transfer back-end for a session, an installed factory's or ZMODEM by default, and
 * words a transfer status for the log.
 */
#include "submission/FileTransfer.h"

#include "submission/ZmodemTransfer.h"

QString TransferStatusWord(int status)
{
    switch (status) {
    case -1:
        return QStringLiteral("<B>ABORTED</B>");
    case 0:
    case 7:
        return QStringLiteral("<B>SUCCESSFUL</B>");
    case 8:
        return QStringLiteral("<B>LOST CONNECTION</B>");
    case 9:
        return QStringLiteral("<B>TIMEOUT ERROR</B>");
    default:
        return {};
    }
}

namespace {
FileTransferFactory& Factory()
{
    // Built on first use, so it exists even when another file's static initializer installs a
    // factory.
    static FileTransferFactory factory;
    return factory;
}
}  // namespace

void SetFileTransferFactory(FileTransferFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<FileTransfer> MakeFileTransfer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<ZmodemTransfer>();
}
