/*
 * Server side of the RPC layer. A request's bytes are decoded, and its library, service and method
 * names pick a handler from a three-level table. The handler reads the request's parameters and
 * writes the answer's through two serializers over the two messages' parameter lists. Any
 * exception on the way becomes an exception answer and, when a log is set, is reported to it.
 */
#include "platform/rpc/RODispatcher.h"

#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/ROException.h"

#include <limits>

void TRODispatcher::AddMethod(const QString& library, const QString& service, const QString& method,
                              TROMethodHandler handler)
{
    // operator[] creates the library and service tables on first use; adding the same three names
    // again replaces the earlier handler.
    FLibraries[library][service][method] = std::move(handler);
}

namespace {

// An answer echoes the request's client id, library, service and method.
TROWireMessage AnswerTo(const TROWireMessage& request, TROMessageKind kind)
{
    TROWireMessage answer;
    answer.Kind = kind;
    answer.ClientID = request.ClientID;
    answer.Library = request.Library;
    answer.Service = request.Service;
    answer.Method = request.Method;
    return answer;
}

} // namespace

QByteArray TRODispatcher::ExceptionAnswer(const TROWireMessage& request, const QString& className,
                                          const QString& message, const QString& logText) const
{
    // The log hears of every exception answer before that answer is encoded.
    if (FFailureLog)
        FFailureLog({request.ClientID, request.Library, request.Service, request.Method, className, logText});
    TROWireMessage answer = AnswerTo(request, TROMessageKind::Exception);
    answer.ExceptionClass = className;
    answer.ExceptionMessage = message;
    // Without a size limit: the texts are ours and short, and an answer must go out.
    return EncodeWireMessage(answer, std::numeric_limits<qint64>::max());
}

QByteArray TRODispatcher::Dispatch(const QByteArray& requestBytes) const
{
    // Declared outside the try so the catch blocks can echo it. When decoding fails it stays
    // default-built, so the answer carries empty names and a default client id.
    TROWireMessage request;
    try {
        request = DecodeWireMessage(requestBytes, FMaxMessageSize);
        if (request.Kind != TROMessageKind::Request)
            throw EROMessageError(
                QStringLiteral("Malformed message: a %1 is not a request").arg(WireKindName(request.Kind)));

        const auto library = FLibraries.constFind(request.Library);
        if (library == FLibraries.cend())
            throw EROException(QStringLiteral("Unknown library \"%1\"").arg(request.Library));
        const auto service = library->constFind(request.Service);
        if (service == library->cend())
            throw EROException(
                QStringLiteral("Unknown service \"%1\" in library \"%2\"").arg(request.Service, request.Library));
        const auto method = service->constFind(request.Method);
        if (method == service->cend())
            throw EROException(
                QStringLiteral("Unknown method \"%1\" of service \"%2\"").arg(request.Method, request.Service));

        TROWireMessage answer = AnswerTo(request, TROMessageKind::Response);
        // as_const picks the read-only serializer over the request's parameters; the results
        // serializer appends into the answer's list.
        TROBinSerializer params(std::as_const(request.Params));
        TROBinSerializer results(answer.Params);
        TROServerCall call(request, params, results);
        (*method)(call);
        // An answer over FMaxMessageSize raises EROMessageError here, inside the try, so the
        // caller gets an exception answer instead of the oversized one.
        return EncodeWireMessage(answer, FMaxMessageSize);
    } catch (const Exception& e) {
        return ExceptionAnswer(request, ExceptionClassName(e), e.Message(), e.Message());
    } catch (const std::exception& e) {
        // The cause goes to the log only: the caller learns no more than that it failed.
        return ExceptionAnswer(request, QStringLiteral("EROException"), QStringLiteral("Internal server error"),
                               QString::fromUtf8(e.what()));
    }
}
