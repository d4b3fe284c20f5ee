#pragma once

#include <QString>
#include <functional>

class QPrinter;

// A PDF file printed by render, which sets up the page, paints and answers
// the number of pages: written beside the target and renamed over it only
// when complete, so a failure leaves the target as it was. The file gets the
// permissions a new file gets here (the umask's), as every other file the
// programs write. Raises Exception naming the path when it cannot be written.
int PrintPdfFile(const QString& path, const std::function<int(QPrinter&)>& render);
