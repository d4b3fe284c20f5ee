#include "platform/xls/XlsWorkbook.h"

#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsError.h"

#include <QSaveFile>

namespace {
constexpr int MaxSheetName = 31;
constexpr qint64 MinStreamSize = 4096; // below it the stream would go in the mini stream
const QString ForbiddenInSheetNames = QStringLiteral(":\\/?*[]");

void AppendFont(TBiffBuffer& out, bool bold)
{
    const qsizetype record = out.BeginRecord(Biff::Font);
    out.U16(200);    // 10 points, in twentieths
    out.U16(0);      // not italic, struck out, outlined or shadowed
    out.U16(0x7FFF); // automatic colour
    out.U16(bold ? 700 : 400);
    out.U16(0); // neither super- nor subscript
    out.U8(0);  // not underlined
    out.U8(2);  // swiss family
    out.U8(0);  // character set
    out.U8(0);
    out.ShortUnicodeString(QStringLiteral("Arial"));
    out.EndRecord(record);
}

void AppendXf(TBiffBuffer& out, quint16 font, quint16 format, bool styleXf)
{
    const qsizetype record = out.BeginRecord(Biff::Xf);
    out.U16(font);
    out.U16(format);
    // Locked; a style XF has no parent, a cell XF takes the Normal style (XF 0) as its parent.
    out.U16(styleXf ? 0xFFF5 : 0x0001);
    out.U8(0x20); // general alignment, bottom
    out.U8(0);    // no rotation
    out.U8(0);    // no indent
    // A cell XF marks which attributes it sets itself: the number format and the font.
    quint8 used = 0;
    if (!styleXf) {
        if (format != 0)
            used |= 0x04;
        if (font != 0)
            used |= 0x08;
    }
    out.U8(used);
    out.U32(0);      // no borders
    out.U32(0);      // no border colours, no fill
    out.U16(0x20C0); // fill colours: system window text and background
    out.EndRecord(record);
}
} // namespace

QString TXlsWorkbook::LeftWhole(const QString& text, qsizetype length)
{
    if (length <= 0)
        return {};
    if (length >= text.size())
        return text;
    // Never half of a surrogate pair.
    return text.left(text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate() ? length - 1 : length);
}

QString TXlsWorkbook::SheetNameProblem(const QString& name) const
{
    if (name.isEmpty())
        return QStringLiteral("A sheet name cannot be empty");
    if (name.size() > MaxSheetName)
        return QStringLiteral("The sheet name \"%1\" is longer than %2 characters").arg(name).arg(MaxSheetName);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (ForbiddenInSheetNames.contains(c))
            return QStringLiteral("The sheet name \"%1\" contains \"%2\", which a sheet name cannot hold").arg(name, c);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The sheet name \"%1\" contains a control character").arg(name);
        // Readers refuse a name holding half of a character.
        const bool paired = c.isHighSurrogate()  ? i + 1 < name.size() && name.at(i + 1).isLowSurrogate()
                            : c.isLowSurrogate() ? i > 0 && name.at(i - 1).isHighSurrogate()
                                                 : true;
        if (!paired)
            return QStringLiteral("The sheet name \"%1\" holds half of a character").arg(name);
    }
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("The sheet name \"%1\" cannot start or end with an apostrophe").arg(name);
    if (HasSheet(name))
        return QStringLiteral("The workbook already has a sheet named \"%1\"").arg(name);
    return {};
}

bool TXlsWorkbook::HasSheet(const QString& name) const
{
    for (const auto& sheet : FSheets)
        if (sheet->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TXlsWorkbook::SafeSheetName(const QString& text)
{
    QString name = LeftWhole(text, MaxSheetName);
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar& c = name[i];
        const bool half = (c.isHighSurrogate() && (i + 1 == name.size() || !name.at(i + 1).isLowSurrogate())) ||
                          (c.isLowSurrogate() && (i == 0 || !name.at(i - 1).isHighSurrogate()));
        if (ForbiddenInSheetNames.contains(c) || c.category() == QChar::Other_Control || half)
            c = u'_';
    }
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    return name.isEmpty() ? QStringLiteral("Sheet") : name;
}

TXlsSheet& TXlsWorkbook::AddSheet(const QString& name)
{
    const QString problem = SheetNameProblem(name);
    if (!problem.isEmpty())
        throw EXlsError(problem);
    FSheets.push_back(std::make_unique<TXlsSheet>(name, FStrings));
    return *FSheets.back();
}

QByteArray TXlsWorkbook::Globals(QList<qsizetype>& sheetOffsetFields) const
{
    TBiffBuffer out;
    qsizetype record = out.BeginRecord(Biff::Bof);
    out.U16(0x0600); // BIFF8
    out.U16(0x0005); // workbook globals
    out.U16(0x0DBB);
    out.U16(1996);
    out.U32(0);
    out.U32(6);
    out.EndRecord(record);

    record = out.BeginRecord(Biff::CodePage);
    out.U16(1200); // UTF-16
    out.EndRecord(record);

    record = out.BeginRecord(Biff::Window1);
    out.U16(0);      // left
    out.U16(0);      // top
    out.U16(0x4000); // width, twips
    out.U16(0x2000); // height
    out.U16(0x0038); // scroll bars and sheet tabs shown
    out.U16(0);      // selected sheet
    out.U16(0);      // first tab shown
    out.U16(1);      // tabs selected
    out.U16(600);    // tab bar width, per mille
    out.EndRecord(record);

    record = out.BeginRecord(Biff::DateMode);
    out.U16(0); // the 1900 date system
    out.EndRecord(record);

    // Fonts 0-3 (index 4 does not exist in the format): regular, bold, and
    // two more regular ones to fill the slots readers expect.
    AppendFont(out, false);
    AppendFont(out, true);
    AppendFont(out, false);
    AppendFont(out, false);

    const QString formats[XlsStyles::NumberFormatCount] = {
        {}, QStringLiteral("yyyy/mm/dd"), QStringLiteral("yyyy/mm/dd hh:mm:ss")};
    for (int f = XlsStyles::Date; f < XlsStyles::NumberFormatCount; ++f) {
        record = out.BeginRecord(Biff::Format);
        out.U16(XlsStyles::FormatIndex(XlsStyles::TNumberFormat(f)));
        out.UnicodeString(formats[f]);
        out.EndRecord(record);
    }

    for (quint16 i = 0; i < XlsStyles::FirstCellXf; ++i)
        AppendXf(out, 0, 0, true);
    for (int f = 0; f < XlsStyles::NumberFormatCount; ++f)
        for (TXlsStyle style : {TXlsStyle::Normal, TXlsStyle::Bold})
            AppendXf(out, XlsStyles::FontFor(style), XlsStyles::FormatIndex(XlsStyles::TNumberFormat(f)), false);

    record = out.BeginRecord(Biff::Style);
    out.U16(0x8000); // built-in style on XF 0
    out.U8(0);       // Normal
    out.U8(0xFF);
    out.EndRecord(record);

    for (const auto& sheet : FSheets) {
        record = out.BeginRecord(Biff::BoundSheet);
        sheetOffsetFields.append(out.Size());
        out.U32(0);
        out.U8(0); // visible
        out.U8(0); // worksheet
        out.ShortUnicodeString(sheet->Name());
        out.EndRecord(record);
    }

    quint32 references = 0;
    for (const auto& sheet : FSheets)
        references += sheet->StringReferences();
    FStrings.Write(out, references, 0);

    out.Record(Biff::Eof, {});
    return out.Data;
}

void TXlsWorkbook::SaveToFile(const QString& path)
{
    if (FSheets.empty())
        throw EXlsError(QStringLiteral("Cannot write \"%1\": the workbook has no sheet").arg(path));
    for (auto& sheet : FSheets)
        sheet->Normalize();

    QList<qsizetype> offsetFields;
    QByteArray globals = Globals(offsetFields);
    qint64 size = globals.size();
    for (size_t i = 0; i < FSheets.size(); ++i) {
        qToLittleEndian(quint32(size), globals.data() + offsetFields.at(qsizetype(i)));
        size += FSheets[i]->SubstreamSize();
    }
    const qint64 streamSize = std::max(size, MinStreamSize);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EXlsError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    try {
        WriteCompoundFile(file, QStringLiteral("Workbook"), streamSize, [&](QIODevice& out) {
            WriteOrThrow(out, globals);
            for (size_t i = 0; i < FSheets.size(); ++i)
                FSheets[i]->WriteSubstream(out, i == 0);
            // Zeros after the last sheet's end record keep the stream out of the mini stream.
            if (streamSize > size)
                WriteOrThrow(out, QByteArray(streamSize - size, '\0'));
        });
    } catch (const EXlsError& e) {
        file.cancelWriting();
        throw EXlsError(QStringLiteral("Cannot write \"%1\": %2").arg(path, e.Message()));
    }
    if (!file.commit())
        throw EXlsError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}
