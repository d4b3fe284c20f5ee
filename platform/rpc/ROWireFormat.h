#pragma once

#include "platform/rtl/Guid.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// One message of the binary wire format: a CBOR map (see docs/wire-format.md).
// Client and server encode and decode with these two functions only.
using TROJson = nlohmann::ordered_json;

enum class TROMessageKind
{
    Request,
    Response,
    Exception
};

inline constexpr qint64 DefaultMaxMessageSize = 64 * 1024 * 1024;
inline constexpr int WireFormatVersion = 1;

struct TROWireMessage
{
    TROMessageKind Kind = TROMessageKind::Request;
    TGUID ClientID;
    QString Library;
    QString Service;
    QString Method;
    TROJson Params = TROJson::array(); // [name, value] pairs, see TROBinSerializer
    QString ExceptionClass;            // exception only
    QString ExceptionMessage;          // exception only
};

// Both raise EROMessageError: on a message over maxSize, and when decoding, on
// anything that is not a well-formed message (the parameter values are checked
// later, by whoever reads them by name).
QByteArray EncodeWireMessage(const TROWireMessage& message, qint64 maxSize = DefaultMaxMessageSize);
TROWireMessage DecodeWireMessage(const QByteArray& bytes, qint64 maxSize = DefaultMaxMessageSize);

QString WireKindName(TROMessageKind kind);
