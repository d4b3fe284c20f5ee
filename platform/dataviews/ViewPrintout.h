#pragma once

#include "platform/print/PrintTypes.h"
#include "platform/print/TablePrinter.h"

#include <functional>

class QPrinter;

// Prints a view's table through the table printer in the print font. Fit:
// scaled to the page's width (never enlarged); otherwise at its own size,
// the columns that do not fit continued on further pages across.
TPrintResult PaintTable(QPrinter& printer, const TPrintTable& table, bool fit);

// The modal preview of a printout; the operator prints from it.
void ShowPrintPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint);
