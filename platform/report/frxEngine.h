#pragma once

#include <QList>
#include <QStringList>

#include "platform/report/frxPreparedPages.h"

class TfrxReport;

// One pass of the layout: every page design of the report in turn, its bands
// placed page by page. totalPages is what [TotalPages#] shows in this pass.
// Raises EfrxReportError for a report that cannot be laid out.
// Cuts: what did not fit its box and is cut, one line each (the pages mark it).
struct TfrxLayoutResult
{
    QList<TfrxPreparedPage> Pages;
    QStringList Cuts;
};
TfrxLayoutResult LayOutReport(const TfrxReport& report, int totalPages);
