/*
 * Reads an Accept-Encoding header for gzip, and packs a byte array into a gzip stream in a single
 * deflate call; an empty result means packing failed.
 */
#include "server/HttpServer.h"

#include <QStringList>
#include <zlib.h>

bool AcceptsGzip(const QString& acceptEncoding)
{
    // Only the first gzip or x-gzip entry counts: "gzip;q=0, x-gzip" gives false, and a q that
    // does not parse reads as 0 and refuses too.
    for (const QString& item : acceptEncoding.split(u',')) {
        const QStringList parts = item.split(u';');
        const QString coding = parts.first().trimmed().toLower();
        if (coding != u"gzip" && coding != u"x-gzip")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString param = parts[i].trimmed().toLower();
            if (param.startsWith(u"q=") && param.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

QByteArray GzipCompress(const QByteArray& data)
{
    z_stream z{};
    // 16 + window bits: a gzip wrapper rather than a bare zlib stream.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Sized by deflateBound so one Z_FINISH pass has room for the whole stream; any other outcome
    // returns empty.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}
