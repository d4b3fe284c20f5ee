/*
 * Factory methods on TevLayoutGroup. Each one makes a data view in the group's container, binds it
 * to the data source and places it as an unlabelled control with the given alignment.
 */
#include "toolkit/uLayOutViews.h"

TevDBPivotGrid* TevLayoutGroup::NewPivotGrid(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds)
{
    auto* grid = new TevDBPivotGrid(Container());
    // Row and column totals are shown near their headers.
    grid->OptionsView.RowTotalsLocation = rtlNear;
    grid->OptionsView.ColumnTotalsLocation = ctlNear;
    grid->SetDataSource(ds);
    NewControl(aVert, aHorz, grid, QString());
    return grid;
}

TevDBTreeList* TevLayoutGroup::NewTreeList(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds)
{
    auto* list = new TevDBTreeList(Container());
    list->SetDataSource(ds);
    // Columns are loaded after the data source is set, because LoadColumn reads the bound data
    // set.
    list->LoadColumn();
    NewControl(aVert, aHorz, list, QString());
    return list;
}

TevDBTreeList* TevLayoutGroup::NewDBTreeList(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds,
                                             const TField* oKey, const TField* oPar)
{
    auto* list = new TevDBTreeList(Container());
    // Key, parent and option settings are grouped inside one update. oKey and oPar are
    // dereferenced, so neither may be null.
    list->BeginUpdate();
    list->SetDataSource(ds);
    list->KeyField = oKey->FieldName();
    list->ParentField = oPar->FieldName();
    list->OptionsData.Deleting = false;
    list->OptionsSelection.CellSelect = false;
    list->OptionsView.CellAutoHeight = true;
    list->EndUpdate();
    // Columns are added after EndUpdate, once the key and parent fields are set.
    list->LoadColumn();
    NewControl(aVert, aHorz, list, QString());
    return list;
}
