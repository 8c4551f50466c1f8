/*
 * Turns a printer port name into a device path and writes bytes to such a path. PrinterPortDevice
 * asks the office's setting first and falls back to DefaultPrinterPortDevice; the caller passes
 * the result to WriteToPrinterPort, which reports failures through RaiseError.
 */
#include "platform/PrinterPort.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QString NormalizedPortName(const QString& port)
{
    QString name = port.trimmed().toUpper();
    // Trimming came first, so " lpt1: " ends in the colon here and becomes "LPT1".
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

namespace {

QString AsPath(const QString& text)
{
    // Settings written on Windows name paths with "\".
    QString path = text.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty text stays empty instead of becoming the program folder, so WriteToPrinterPort can
    // refuse it.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return ProgramFolder() + path;
}

}  // namespace

QString DefaultPrinterPortDevice(const QString& port)
{
    const QString name = NormalizedPortName(port);
    if (name == QLatin1String("PRN"))
        return QStringLiteral("/dev/usb/lp0");
    // One digit from 1 to 9 only: "LPT10" and "COM0" don't match and are taken as paths.
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([1-9])$"));
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch()) {
        // Ports count from 1, devices from 0: LPT1 gives /dev/usb/lp0, COM3 gives /dev/ttyS2.
        const int n = m.captured(2).toInt() - 1;
        return (m.captured(1) == QLatin1String("LPT") ? QStringLiteral("/dev/usb/lp") : QStringLiteral("/dev/ttyS"))
             + QString::number(n);
    }
    // The text as given, not the upper-case name, since file names here depend on case.
    return AsPath(port);
}

QString PrinterPortDevice(const QString& port, const PortDeviceSetting& configured)
{
    if (configured) {
        const QString device = configured(NormalizedPortName(port)).trimmed();
        if (!device.isEmpty())
            return AsPath(device);
    }
    return DefaultPrinterPortDevice(port);
}

void WriteToPrinterPort(const QString& device, const QByteArray& data)
{
    if (device.isEmpty())
        RaiseError(75, QStringLiteral("Path/File access error"), QStringLiteral("PrinterPort"));
    QFile out(device);
    // A device takes the text as it comes; a file is replaced, as a port opened for output is.
    if (!ownerfiles::OpenOwnerFile(out, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        RaiseError(75, QStringLiteral("Path/File access error: ") + device, QStringLiteral("PrinterPort"));
    // Unbuffered, the bytes go out during write(), so a short count shows here; part of the data
    // may already have reached the device.
    if (out.write(data) != data.size() || !out.flush()) {
        out.close();
        RaiseError(57, QStringLiteral("Device I/O error: ") + device, QStringLiteral("PrinterPort"));
    }
    out.close();
}
