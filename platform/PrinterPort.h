#pragma once
// Printer ports. A port name as the office knows it ("LPT1") stands for a
// device (or a file) that text for a line printer is written to. The office
// may name the device of a port in its settings; without that, LPTn is
// /dev/usb/lp(n-1), PRN is LPT1 and COMn is /dev/ttyS(n-1). A port setting
// that is itself a path is used as it is, a relative one below the program
// folder.
#include <QByteArray>
#include <QString>
#include <functional>

// The port name as a settings key: trimmed, upper case, without a trailing ":".
QString NormalizedPortName(const QString& port);
// The device a port stands for when the office has named none; for a name
// that is no port, that name as a path.
QString DefaultPrinterPortDevice(const QString& port);
// The office's device for a port name (already normalised); empty when none is set.
using PortDeviceSetting = std::function<QString(const QString& portName)>;
// The device path text for that port goes to.
QString PrinterPortDevice(const QString& port, const PortDeviceSetting& configured = {});

// Opens the device for output (a file is replaced), writes the bytes and
// closes it. Raises AppError 75 when it cannot be opened, 57 when the write fails.
void WriteToPrinterPort(const QString& device, const QByteArray& data);
