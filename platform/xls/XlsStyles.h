#pragma once

#include <QtGlobal>

// How a cell looks: the header rows are bold, everything else plain.
enum class TXlsStyle
{
    Normal,
    Bold,
};

// The workbook's fixed cell formats. The writer's XF table holds the 15 style
// XFs every workbook starts with, then one cell XF per number format and
// weight, in this order.
namespace XlsStyles {
enum TNumberFormat
{
    General = 0,
    Date = 1,     // yyyy/mm/dd
    DateTime = 2, // yyyy/mm/dd hh:mm:ss
};
constexpr int NumberFormatCount = 3;
constexpr quint16 FirstCellXf = 15;
constexpr quint16 CellXf(TNumberFormat format, TXlsStyle style)
{
    return quint16(FirstCellXf + 2 * format + (style == TXlsStyle::Bold ? 1 : 0));
}
// Font 0 is the regular font, font 1 its bold cut.
constexpr quint16 FontFor(TXlsStyle style)
{
    return style == TXlsStyle::Bold ? 1 : 0;
}
// User-defined number formats start at 164.
constexpr quint16 FormatIndex(TNumberFormat format)
{
    return format == General ? 0 : quint16(163 + format);
}
} // namespace XlsStyles
