/*
 * Yields a source's data set only when one exists and is open.
 */
#include "platform/dataviews/ViewDataLink.h"

TDataSet* OpenDataSet(const TDataSource* source)
{
    TDataSet* ds = source ? source->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}
