#pragma once

#include <QStringList>

// velmora-export --db FILE --sql QUERY (--xls OUT | --pdf OUT) [--paper N]
//     [--landscape] [--fit] [--pivot rows=F[,F] cols=F[,F] data=F:sum|count|min|max|avg]
//     [--tree key=F parent=F]
// arguments: the whole command line, the program first. Answers the exit
// status: 0 when the output is written, 1 after one line on standard error.
int RunExportCommand(const QStringList& arguments);
