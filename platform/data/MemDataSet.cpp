/*
 * Keeps a data set's records in memory, opening only once fields are defined and appending records
 * from value lists.
 */
#include "platform/data/MemDataSet.h"

TMemDataSet::TMemDataSet(QObject* parent) : TDataSet(parent) {}

void TMemDataSet::InternalOpen()
{
    if (FieldCount() == 0)
        RaiseError(QStringLiteral("No fields are defined"));
}

void TMemDataSet::AppendRecord(std::initializer_list<QVariant> values)
{
    AppendRecord(QVariantList(values));
}

void TMemDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    try {
        int i = 0;
        for (TField* field : Fields()) {
            // Values go to data fields in order, so calculated and lookup fields take none.
            if (field->FieldKind() != fkData)
                continue;
            // Data fields beyond the given values stay unset.
            if (i >= values.size())
                break;
            field->SetValue(values.at(i++));
        }
        Post();
    } catch (...) {
        // Any failed value or post cancels the append, leaving no partial record, and the error is
        // passed on.
        Cancel();
        throw;
    }
}

void TMemDataSet::EmptyDataSet()
{
    if (!Active())
        return;
    Cancel();
    Store().Clear();
    ReplaceStore(std::move(Store()));
}
