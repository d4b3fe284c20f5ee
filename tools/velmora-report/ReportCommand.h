#pragma once

#include <QStringList>

// velmora-report --db FILE --sql QUERY [--group FIELD] [--title TEXT] --pdf OUT
// arguments: the whole command line, the program first. Answers the exit
// status: 0 when the PDF is written, 1 after one line on standard error.
int RunReportCommand(const QStringList& arguments);
