#pragma once

#include <QList>

#include "platform/report/frxPreparedPages.h"

class TfrxReport;

// One pass of the layout: every page design of the report in turn, its bands
// placed page by page. totalPages is what [TotalPages#] shows in this pass.
// Raises EfrxReportError for a report that cannot be laid out.
QList<TfrxPreparedPage> LayOutReport(const TfrxReport& report, int totalPages);
