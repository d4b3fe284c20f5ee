/*
 * Adapts a data-layer data set to the report engine: each cursor and field call goes through
 * OpenDataSet, which raises EfrxReportError naming UserName when no data set is set, it has been
 * deleted, or it is not active. IsOpen and FieldNames never raise; FieldNames lists the fields
 * whenever a data set is set, open or not.
 */
#include "platform/report/frxDBDataset.h"

#include "platform/report/frxTypes.h"

TfrxDBDataset::TfrxDBDataset(QObject* owner, TDataSet* dataSet) : TfrxDataSet(owner), FDataSet(dataSet) {}

TDataSet& TfrxDBDataset::OpenDataSet() const
{
    // FDataSet is a QPointer, so a deleted data set reads as null here.
    if (!FDataSet)
        throw EfrxReportError(QStringLiteral("Data set \"%1\" has no data set to read").arg(UserName));
    if (!FDataSet->Active())
        throw EfrxReportError(QStringLiteral("Data set \"%1\" is not open").arg(UserName));
    return *FDataSet;
}

void TfrxDBDataset::First()
{
    OpenDataSet().First();
}

void TfrxDBDataset::Next()
{
    OpenDataSet().Next();
}

void TfrxDBDataset::Prior()
{
    OpenDataSet().Prior();
}

bool TfrxDBDataset::Eof() const
{
    return OpenDataSet().Eof();
}

int TfrxDBDataset::RecordCount() const
{
    return OpenDataSet().RecordCount();
}

bool TfrxDBDataset::IsOpen() const
{
    return FDataSet && FDataSet->Active();
}

QStringList TfrxDBDataset::FieldNames() const
{
    QStringList names;
    if (FDataSet)
        for (const TField* field : FDataSet->Fields())
            names.append(field->FieldName());
    return names;
}

QVariant TfrxDBDataset::Value(const QString& fieldName) const
{
    return OpenDataSet().FieldByName(fieldName)->Value();
}

QString TfrxDBDataset::DisplayText(const QString& fieldName) const
{
    return OpenDataSet().FieldByName(fieldName)->DisplayText();
}
