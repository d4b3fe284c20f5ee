/*
 * Encodes an RPC message as one CBOR map and decodes it back, checking size, nesting, version,
 * kind and the type of every member. Encoding writes the map header itself and passes each key and
 * value through the library's binary writer. Decoding runs the library's CBOR parser with a
 * handler that counts nesting, then reads the members into a TROWireMessage. Both directions raise
 * EROMessageError for anything that breaks the format.
 */
#include "platform/rpc/ROWireFormat.h"

#include "platform/rpc/ROException.h"

#include <vector>

namespace {

// Messages nest a few levels (map, parameter list, pair, record, field list);
// the limit stops a hostile message from exhausting the stack of the
// recursive CBOR reader long before the size limit would.
constexpr int MaxNesting = 32;

// A DOM-building handler that refuses to open a container deeper than MaxNesting. The top-level
// map counts as level 1, so a 33rd nested level stops the parse.
class TDepthLimitedSax : public nlohmann::detail::json_sax_dom_parser<TROJson>
{
public:
    using Base = nlohmann::detail::json_sax_dom_parser<TROJson>;
    // The true lets the base handler raise its own parse errors as exceptions.
    explicit TDepthLimitedSax(TROJson& result) : Base(result, true) {}

    bool start_object(std::size_t len) { return Enter() && Base::start_object(len); }
    bool start_array(std::size_t len) { return Enter() && Base::start_array(len); }
    bool end_object()
    {
        --FDepth;
        return Base::end_object();
    }
    bool end_array()
    {
        --FDepth;
        return Base::end_array();
    }
    bool TooDeep() const { return FTooDeep; }

private:
    bool Enter()
    {
        // The depth is raised even for a refused level. Once the flag is set, the handler returns
        // false, which ends sax_parse.
        if (++FDepth > MaxNesting)
            FTooDeep = true;
        return !FTooDeep;
    }
    int FDepth = 0;
    bool FTooDeep = false;
};

// Lets the library's CBOR writer append straight into a QByteArray.
class TByteArrayOutput : public nlohmann::detail::output_adapter_protocol<char>
{
public:
    explicit TByteArrayOutput(QByteArray& out) : FOut(out) {}
    void write_character(char c) override { FOut.append(c); }
    void write_characters(const char* s, std::size_t length) override { FOut.append(s, qsizetype(length)); }

private:
    QByteArray& FOut;
};

void AppendCbor(QByteArray& out, const TROJson& value)
{
    nlohmann::detail::binary_writer<TROJson, char>(std::make_shared<TByteArrayOutput>(out)).write_cbor(value);
}

[[noreturn]] void Malformed(const QString& what)
{
    throw EROMessageError(QStringLiteral("Malformed message: %1").arg(what));
}

const TROJson& Member(const TROJson& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end())
        Malformed(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
    return *it;
}

QString TextMember(const TROJson& map, const char* key)
{
    const TROJson& value = Member(map, key);
    if (!value.is_string())
        Malformed(QStringLiteral("\"%1\" is not a text string").arg(QLatin1String(key)));
    return QString::fromStdString(value.get_ref<const std::string&>());
}

TROMessageKind KindFromName(const QString& name)
{
    if (name == u"request")
        return TROMessageKind::Request;
    if (name == u"response")
        return TROMessageKind::Response;
    if (name == u"exception")
        return TROMessageKind::Exception;
    Malformed(QStringLiteral("unknown kind \"%1\"").arg(name));
}

} // namespace

QString WireKindName(TROMessageKind kind)
{
    switch (kind) {
    case TROMessageKind::Request:
        return QStringLiteral("request");
    case TROMessageKind::Response:
        return QStringLiteral("response");
    case TROMessageKind::Exception:
        return QStringLiteral("exception");
    }
    return {};
}

QByteArray EncodeWireMessage(const TROWireMessage& message, qint64 maxSize)
{
    // The map is written item by item, so the parameters (a file piece, say)
    // go straight from the message into the bytes without a copy of the tree.
    const QByteArray id = GUIDToBytes(message.ClientID);
    const bool exception = message.Kind == TROMessageKind::Exception;
    QByteArray bytes;
    // CBOR stores a map of fewer than 24 pairs as the single byte 0xA0 plus the count. Seven pairs
    // give 0xA7 for a request or response; nine give 0xA9 for an exception, which adds class and
    // message. Adding or removing an item below means changing this count.
    bytes.append(char(0xA0 + (exception ? 9 : 7))); // a map of that many pairs
    const auto item = [&bytes](const char* key, const TROJson& value) {
        AppendCbor(bytes, key);
        AppendCbor(bytes, value);
    };
    item("v", WireFormatVersion);
    item("kind", WireKindName(message.Kind).toStdString());
    item("clientId", TROJson::binary(std::vector<std::uint8_t>(id.begin(), id.end())));
    item("library", message.Library.toStdString());
    item("service", message.Service.toStdString());
    item("method", message.Method.toStdString());
    item("params", message.Params);
    if (exception) {
        item("class", message.ExceptionClass.toStdString());
        item("message", message.ExceptionMessage.toStdString());
    }
    // The size is checked only after the whole message has been built.
    if (bytes.size() > maxSize)
        throw EROMessageError(
            QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes").arg(bytes.size()).arg(maxSize));
    return bytes;
}

TROWireMessage DecodeWireMessage(const QByteArray& bytes, qint64 maxSize)
{
    // Checked before parsing, so an oversized message costs no parse.
    if (bytes.size() > maxSize)
        throw EROMessageError(
            QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes").arg(bytes.size()).arg(maxSize));
    TROJson map;
    TDepthLimitedSax sax(map);
    try {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const bool ok = TROJson::sax_parse(begin, begin + bytes.size(), &sax, nlohmann::json::input_format_t::cbor,
                                           /*strict: no trailing bytes*/ true);
        // Depth is checked before the result, because a refused level also makes sax_parse return
        // false, and the more precise reason should be reported.
        if (sax.TooDeep())
            Malformed(QStringLiteral("nested deeper than %1 levels").arg(MaxNesting));
        if (!ok)
            Malformed(QStringLiteral("not a CBOR data item"));
    } catch (const nlohmann::json::exception& e) {
        Malformed(QString::fromUtf8(e.what()));
    }
    if (!map.is_object())
        Malformed(QStringLiteral("not a map"));

    const TROJson& version = Member(map, "v");
    // Only an integer equal to WireFormatVersion is accepted; a float or any other number is
    // refused.
    if (!version.is_number_integer() || version.get<std::int64_t>() != WireFormatVersion)
        Malformed(QStringLiteral("unsupported version"));
    TROWireMessage message;
    message.Kind = KindFromName(TextMember(map, "kind"));
    const TROJson& id = Member(map, "clientId");
    // The length is checked first, so the conversion below always gets exactly 16 bytes.
    if (!id.is_binary() || id.get_binary().size() != 16)
        Malformed(QStringLiteral("\"clientId\" is not a byte string of 16 bytes"));
    const auto& idBytes = id.get_binary();
    message.ClientID = *BytesToGUID(QByteArray(reinterpret_cast<const char*>(idBytes.data()), 16));
    message.Library = TextMember(map, "library");
    message.Service = TextMember(map, "service");
    message.Method = TextMember(map, "method");
    if (!Member(map, "params").is_array())
        Malformed(QStringLiteral("\"params\" is not an array"));
    // The member is known to exist, so operator[] only finds it and inserts nothing. Moving it out
    // avoids copying a large parameter list.
    message.Params = std::move(map["params"]);
    // The class and message members are read only for an exception, because EncodeWireMessage
    // writes them only then.
    if (message.Kind == TROMessageKind::Exception) {
        message.ExceptionClass = TextMember(map, "class");
        message.ExceptionMessage = TextMember(map, "message");
    }
    return message;
}
