/*
 * Builds UpdateChunk requests and reads their answers, without copying the piece when it can.
 * ChunkRequest writes one request through the message, so it carries that message's settings, and
 * returns the bytes for the caller to send. ReadChunkAnswerInPlace matches an answer against one
 * exact CBOR layout with a small reader; on a match Block points into the caller's bytes.
 * ReadChunkAnswer otherwise falls back to the message's general reader, which copies the piece
 * into Held.
 */
#include "update/UpdateChunkWire.h"

#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROWireFormat.h"

#include <cstring>
#include <limits>

namespace {

const QString ServiceName = QStringLiteral("UpdateService");
const QString MethodName = QStringLiteral("UpdateChunk");

// A reader of the few CBOR items a response is made of. Any item it does not
// expect (indefinite lengths, another order, other values) makes it give up.
class TCborReader
{
public:
    explicit TCborReader(QByteArrayView bytes)
        : FAt(reinterpret_cast<const uchar*>(bytes.data())), FEnd(FAt + bytes.size())
    {}

    bool AtEnd() const { return FAt == FEnd; }

    // Reads one CBOR item head: the top three bits are the major type and the low five the
    // argument. Below 24 the argument is inline; 24 to 27 mean 1, 2, 4 or 8 following big-endian
    // bytes. For example, 0x59 0x01 0x00 is a byte string (major 2) of length 256. Values 28 to
    // 31, including 31 for indefinite length, are refused.
    bool Head(int major, quint64& value)
    {
        if (FAt == FEnd || *FAt >> 5 != major)
            return false;
        const int info = *FAt++ & 31;
        if (info < 24) {
            value = quint64(info);
            return true;
        }
        if (info > 27)
            return false;
        const int length = 1 << (info - 24);
        // Too few bytes left for the argument: refuse before reading past FEnd.
        if (FEnd - FAt < length)
            return false;
        value = 0;
        for (int i = 0; i < length; ++i)
            value = value << 8 | *FAt++;
        return true;
    }
    bool Count(int major, quint64 expected)
    {
        quint64 value = 0;
        return Head(major, value) && value == expected;
    }
    bool Bytes(int major, QByteArrayView& view)
    {
        quint64 length = 0;
        // The declared length is compared, unsigned, with the bytes that remain, so a length
        // larger than the input is refused; the view then points into the input, which must
        // outlive it.
        if (!Head(major, length) || quint64(FEnd - FAt) < length)
            return false;
        view = QByteArrayView(reinterpret_cast<const char*>(FAt), qsizetype(length));
        FAt += length;
        return true;
    }
    bool Text(QLatin1StringView expected)
    {
        QByteArrayView text;
        // Text strings (major 3) are compared byte for byte, so only the exact keys and values
        // pass, and keys in another order fail.
        return Bytes(3, text) && text.size() == expected.size() &&
               std::memcmp(text.data(), expected.data(), size_t(text.size())) == 0;
    }
    bool Int32(qint32& value)
    {
        quint64 raw = 0;
        // Only unsigned integers (major 0) up to 2147483647 fit; a negative or larger position
        // makes the in-place read give up.
        if (Head(0, raw) && raw <= quint64(std::numeric_limits<qint32>::max())) {
            value = qint32(raw);
            return true;
        }
        return false; // negative positions are read the general way
    }

private:
    const uchar* FAt;
    const uchar* FEnd;
};

} // namespace

QByteArray ChunkRequest(TROBinMessage& message, TROTransportChannel& channel, const QString& fileName, qint32 startPos,
                        qint32 count)
{
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, QLatin1String(UpdateLibrary_LibraryName), ServiceName, MethodName);
    message.Serializer().WriteAnsiString(QStringLiteral("FileName"), fileName);
    message.Serializer().WriteInteger(QStringLiteral("StartPos"), startPos);
    message.Serializer().WriteInteger(QStringLiteral("Count"), count);
    return message.RequestBytes();
}

bool ReadChunkAnswerInPlace(QByteArrayView bytes, TChunkAnswer& answer)
{
    // {"v": 1, "kind": "response", "clientId": h'..16..', "library": ..., "service": ..., "method": ...,
    //  "params": [["Result", h'...'], ["StartPos", n]]}
    TCborReader r(bytes);
    QByteArrayView clientId;
    QByteArrayView block;
    qint32 startPos = 0;
    // One chain of checks in the order of the layout above: a map of 7 entries, the version equal
    // to WireFormatVersion, a 16-byte clientId, and the library, service and method names. Params
    // must be an array of two two-element arrays, and AtEnd refuses any trailing byte.
    const bool plain = r.Count(5, 7) && r.Text(QLatin1StringView("v")) && r.Count(0, WireFormatVersion) &&
                       r.Text(QLatin1StringView("kind")) && r.Text(QLatin1StringView("response")) &&
                       r.Text(QLatin1StringView("clientId")) && r.Bytes(2, clientId) && clientId.size() == 16 &&
                       r.Text(QLatin1StringView("library")) && r.Text(QLatin1StringView(UpdateLibrary_LibraryName)) &&
                       r.Text(QLatin1StringView("service")) && r.Text(QLatin1StringView("UpdateService")) &&
                       r.Text(QLatin1StringView("method")) && r.Text(QLatin1StringView("UpdateChunk")) &&
                       r.Text(QLatin1StringView("params")) && r.Count(4, 2) && r.Count(4, 2) &&
                       r.Text(QLatin1StringView("Result")) && r.Bytes(2, block) && r.Count(4, 2) &&
                       r.Text(QLatin1StringView("StartPos")) && r.Int32(startPos) && r.AtEnd();
    if (!plain)
        return false;
    // Block views `bytes`, so the answer is usable only while those bytes live; Held is emptied so
    // a reused answer carries no earlier copy.
    answer.Block = block;
    answer.StartPos = startPos;
    answer.Held = QByteArray();
    return true;
}

TChunkAnswer ReadChunkAnswer(TROBinMessage& message, TROTransportChannel& channel, QByteArrayView bytes)
{
    TChunkAnswer answer;
    if (ReadChunkAnswerInPlace(bytes, answer))
        return answer;
    // Fallback: the message is set up as for the request so the general reader knows the call;
    // fromRawData wraps the bytes without copying them.
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, QLatin1String(UpdateLibrary_LibraryName), ServiceName, MethodName);
    message.TakeAnswer(QByteArray::fromRawData(bytes.data(), bytes.size()));
    message.Serializer().ReadBinary(QStringLiteral("Result"), answer.Held);
    message.Serializer().ReadInteger(QStringLiteral("StartPos"), answer.StartPos);
    // Set only after Held is filled, since Block views Held's own buffer.
    answer.Block = answer.Held;
    return answer;
}
