/*
 * Builds a ZIP archive in memory, without compression. For each entry, ZipArchive appends a header
 * and the data to one buffer and a matching directory record to a second one; the directory and
 * its end record follow the last entry. Names are written as given, with no check or change.
 */
#pragma once
// Stored (uncompressed) ZIP archives with entries named at will, so that a
// test can build the archives a careless or hostile sender might.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <utility>
#include <vector>

struct ZipEntry {
    QString name;
    QByteArray data;
};

inline quint32 ZipCrc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // Takes in one byte, then shifts out its eight bits; the mask is all ones when the low bit
        // is set, otherwise zero. Empty data gives ~0xFFFFFFFF, which is 0.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray ZipArchive(const std::vector<ZipEntry>& entries)
{
    const auto u16 = [](QByteArray& out, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const auto u32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    QByteArray out, central;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = ZipCrc32(e.data);
        // Taken before the header is appended, because the directory record must point at the
        // header's first byte.
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50u);
        u16(out, 20); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
        // Both sizes are the same because the data is stored as it is.
        u32(out, crc); u32(out, quint32(e.data.size())); u32(out, quint32(e.data.size()));
        u16(out, quint16(name.size())); u16(out, 0);
        out += name;
        out += e.data;
        u32(central, 0x02014b50u);
        u16(central, 20); u16(central, 20); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0x21);
        u32(central, crc); u32(central, quint32(e.data.size())); u32(central, quint32(e.data.size()));
        u16(central, quint16(name.size())); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0);
        u32(central, 0); u32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    u32(out, 0x06054b50u);
    u16(out, 0); u16(out, 0); u16(out, quint16(entries.size())); u16(out, quint16(entries.size()));
    u32(out, quint32(central.size())); u32(out, centralOffset); u16(out, 0);
    return out;
}
