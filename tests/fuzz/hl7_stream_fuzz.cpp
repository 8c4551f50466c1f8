// The bytes the outside HL7 service sends on its connection, arriving in
// pieces of any size: the units taken must not depend on where the stream
// was cut, what waits must be one incomplete unit, and it stays bounded.
#include "exchange/HL7Rules.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Taken {
    std::vector<HL7Unit> units;
    bool closed = false;
};

Taken TakeInPieces(const QByteArray& stream, qsizetype piece)
{
    Taken taken;
    QByteArray buffer;
    for (qsizetype at = 0; at < stream.size() && !taken.closed; at += piece) {
        buffer += stream.mid(at, piece);
        const HL7Units units = TakeHL7Units(buffer);
        taken.units.insert(taken.units.end(), units.units.begin(), units.units.end());
        taken.closed = units.close;
        if (taken.closed)
            break;
        if (!buffer.isEmpty()) {
            const quint8 first = quint8(buffer[0]);
            const qsizetype end = buffer.indexOf('$');
            if (first == 254 || first == 255)
                fuzz::Fail(QStringLiteral("a whole keep-alive was left waiting"));
            if (end >= 0 && end + 1 < buffer.size())
                fuzz::Fail(QStringLiteral("a whole notice was left waiting"));
            if (buffer.size() > kMaxHL7Notice)
                fuzz::Fail(QStringLiteral("the waiting bytes grew past the notice limit"));
        }
    }
    return taken;
}

}  // namespace

CV_FUZZ_TARGET(hl7_stream)
{
    if (size == 0)
        return;
    // The first byte chooses how the rest arrives.
    const qsizetype piece = qsizetype(data[0] % 9) + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const Taken whole = TakeInPieces(stream, std::max<qsizetype>(1, stream.size()));
    const Taken cut = TakeInPieces(stream, piece);
    // A notice too long closes as soon as its limit is seen, so only the
    // units before a close must agree.
    if (!whole.closed && !cut.closed && whole.units != cut.units)
        fuzz::Fail(QStringLiteral("the units depend on where the stream was cut"));
    if (whole.closed != cut.closed)
        fuzz::Fail(QStringLiteral("only one way of arriving closed the connection"));
}
