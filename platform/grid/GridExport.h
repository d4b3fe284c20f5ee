#pragma once

// The grid's export to an Excel 97-2003 workbook: the active table view's
// visible columns as a bold header row and its rows below, as many sheets as
// the rows need (a sheet holds 65 536 rows).

#include <QString>

class TcxGrid;
class TcxGridTableView;

// The file name with its extension replaced by (or given) ext.
QString ChangeFileExt(const QString& fileName, const QString& ext);

// Writes the grid to fileName with the extension ext. saveAll: every row the
// view shows, else only the selected ones; nativeFormat: numbers, dates and
// ticks go out as values, else every cell as the text the grid shows.
// Grouped rows are always written expanded. Answers the path written; raises
// Exception (EXlsError) on failure, leaving no file behind.
QString ExportGridToExcel(const QString& fileName, TcxGrid* grid, bool expand, bool saveAll, bool nativeFormat,
                          const QString& ext = QStringLiteral("xls"));
// The same for one table view.
QString ExportGridViewToExcel(const QString& fileName, TcxGridTableView& view, bool saveAll, bool nativeFormat,
                              const QString& ext = QStringLiteral("xls"));
// The same to path as it is.
void WriteGridViewXls(const QString& path, TcxGridTableView& view, bool saveAll, bool nativeFormat);
