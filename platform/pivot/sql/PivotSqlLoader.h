#pragma once

#include "platform/pivot/PivotData.h"

class QSqlQuery;

// The rows of an executed, active query into the engine's column store, from
// the query's current position on. Fields are named after the query's columns.
// A query made forward-only before it ran spares the driver keeping every row.
TPivotData LoadPivotData(QSqlQuery& query);
