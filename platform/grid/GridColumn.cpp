/*
 * Keeps a column's caption, widths, visibility and field binding, and reports each change to its
 * view so the layout follows. The bound field is looked up by name in the view's data set on each
 * call, never cached.
 */
#include "platform/grid/GridColumn.h"

#include "platform/data/DataSet.h"
#include "platform/grid/GridView.h"

#include <algorithm>

TcxGridColumn::TcxGridColumn(TcxGridTableView* view) : QObject(view), FView(view) {}

int TcxGridColumn::Index() const
{
    // Linear search of the view's columns; -1 if the view no longer lists this one.
    for (int i = 0; i < FView->ColumnCount(); ++i)
        if (FView->Columns(i) == this)
            return i;
    return -1;
}

QString TcxGridColumn::Caption() const
{
    if (!FCaption.isEmpty())
        return FCaption;
    const TField* field = Field();
    return field ? field->DisplayLabel() : FBinding.FieldName;
}

void TcxGridColumn::SetCaption(const QString& value)
{
    FCaption = value;
    Changed();
}

void TcxGridColumn::SetWidth(int value)
{
    // Width never drops below the minimum width: 5 with a minimum of 10 gives 10.
    FWidth = std::max(value, FMinWidth);
    Changed();
}

void TcxGridColumn::SetMinWidth(int value)
{
    FMinWidth = std::max(0, value);
    if (FWidth < FMinWidth)
        FWidth = FMinWidth;
    Changed();
}

void TcxGridColumn::SetVisible(bool value)
{
    FVisible = value;
    Changed();
}

void TcxGridColumn::SetGroupIndex(int value)
{
    // A column without a field name is always ungrouped (-1).
    FView->SetColumnGroupIndex(this, FBinding.FieldName.isEmpty() ? -1 : value);
}

void TcxGridColumn::SetFieldName(const QString& name)
{
    FBinding.FieldName = name;
    const TField* field = Field();
    if (field && field->DataSet() && field->DataSet()->Active())
        FWidth = std::max(DefaultWidth(*field), FMinWidth);
    FView->ColumnChanged();
}

TField* TcxGridColumn::Field() const
{
    TDataSet* dataSet = FView->DataController().DataSet();
    return dataSet && !FBinding.FieldName.isEmpty() ? dataSet->FindField(FBinding.FieldName) : nullptr;
}

int TcxGridColumn::DefaultWidth(const TField& field)
{
    // For a DisplayWidth of 10: 8*10+4 = 84 pixels.
    return 8 * field.DisplayWidth() + 4;
}

void TcxGridColumn::Changed()
{
    FView->LayoutChanged();
}
