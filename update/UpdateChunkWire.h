#pragma once

// The UpdateChunk call as bytes, for downloads that keep several calls in
// flight: the request for one position, and its answer read where it lies.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TROBinMessage;
class TROTransportChannel;

// One answer: the piece (a view into the answer's bytes, or into Held) and
// the position the service says comes next.
struct TChunkAnswer
{
    QByteArrayView Block;
    qint32 StartPos = 0;
    QByteArray Held; // the piece, when it had to be copied out of the answer
};

// The request UpdateChunk(fileName, startPos, count) as the proxy would send
// it over `message` (its client id and limits).
QByteArray ChunkRequest(TROBinMessage& message, TROTransportChannel& channel, const QString& fileName, qint32 startPos,
                        qint32 count);

// True when `bytes` is a plain UpdateChunk response, in the form the service
// writes every one: the piece is then a view into `bytes`, nothing copied.
// False for anything else, without a judgement.
bool ReadChunkAnswerInPlace(QByteArrayView bytes, TChunkAnswer& answer);

// The answer to a ChunkRequest: in place when it can be, else read the
// general way, which raises what a proxy call would (an exception answer as
// its class, a malformed or foreign answer as EROMessageError).
TChunkAnswer ReadChunkAnswer(TROBinMessage& message, TROTransportChannel& channel, QByteArrayView bytes);
