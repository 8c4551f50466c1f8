#pragma once
// Handing an appointment to the sibling requisition program: one frame on
// its local socket "frmOVInvis" in the user's runtime folder. A frame is the
// data kind and the byte count (32-bit little-endian each), then the bytes;
// the program's own command window reads the same frames.
//
//     SendToRequisitionProgram(4711);   // "REQFORM!4711" and a NUL, kind 3
#include <QByteArray>
#include <QString>
#include <sys/types.h>

// The kind of an appointment hand-off.
constexpr quint32 kRequisitionFormData = 3;

QByteArray CopyDataFrame(quint32 dwData, const QByteArray& data);
// "REQFORM!" + the AppID in decimal + one zero byte.
QByteArray RequisitionFormText(long appID);
// <runtime folder>/frmOVInvis; the runtime folder is $XDG_RUNTIME_DIR, else
// the platform's.
QString RequisitionSocketPath();

// Writes one frame to the socket at path. Only a socket of owner whose
// connected peer runs as owner is written to; returns true once the whole
// frame is written, false (nothing sent) when there is no such peer or the
// time runs out.
bool SendCopyData(const QString& path, quint32 dwData, const QByteArray& data, uid_t owner, int timeoutMs = 2000);
// The appointment to the requisition program of this user; false when none answered.
bool SendToRequisitionProgram(long appID);
