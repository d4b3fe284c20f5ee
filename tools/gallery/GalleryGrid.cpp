// The gallery's grid views on the demo database: an edit view with the print
// and save buttons, a record view with the notes as preview lines and
// footers, and a multi-selection view with two rows picked; on a page of its
// own, an insert view grouped by unit and rank with its group-by box and
// new-item row.

#include "platform/data/SqlDataSet.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutGrid.h"
#include "tools/gallery/Gallery.h"

namespace {

QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Columns of the roll, labelled, owned by the layout control.
TDataSource* Roll(TevLayOutControl* lc, const QString& columns)
{
    auto* people = new TSqlDataSet(lc);
    people->ConnectionName = GalleryConnection;
    people->SetSQL(QStringLiteral("SELECT %1 FROM person ORDER BY id").arg(columns));
    people->Open();
    const struct
    {
        const char* name;
        const char16_t* label;
    } labels[] = {{"id", u"序"},       {"code", u"代號"}, {"name", u"姓名"}, {"rank", u"職稱"},
                  {"salary", u"薪資"}, {"born", u"生日"}, {"unit", u"分隊"}, {"note", u"備註"}};
    for (const auto& label : labels)
        if (TField* field = people->FindField(label.name))
            field->SetDisplayLabel(U(label.label));
    auto* source = new TDataSource(lc);
    source->SetDataSet(people);
    return source;
}

void Grids(TevLayOutControl* lc)
{
    if (!MakeDemoDatabase()) {
        lc->Group()->NewLabelRed(avTop, ahLeft, U(u"無法建立示範資料庫"), 0, 0);
        return;
    }
    TevLayoutGroup* main = lc->Group();

    TevLayoutGroup* edit = main->NewSubGroup(avTop, ahClient, U(u"編輯"), false);
    TDataSource* editSource = Roll(lc, QStringLiteral("id, code, name, rank, salary, born, unit"));
    TevGrid* editGrid = edit->NewGrid(avTop, ahClient, 0, 0);
    editGrid->setMinimumHeight(170);
    TevRecordGridEdit* editView = editGrid->NewRecordEdit(editSource);
    editView->AddGridButtons(lc->ButtonGroup());

    TevLayoutGroup* record = main->NewSubGroup(avTop, ahClient, U(u"瀏覽：備註為預覽列，頁尾合計"), false);
    TDataSource* recordSource = Roll(lc, QStringLiteral("code, name, rank, salary, unit, note"));
    TDataSet* roll = recordSource->DataSet();
    TevGrid* recordGrid = record->NewGrid(avTop, ahClient, 0, 0);
    recordGrid->setMinimumHeight(260);
    TevRecordGridView* recordView = recordGrid->NewRecordView(recordSource, true);
    recordView->MoveToPreview(roll->FieldByName("note"));
    recordView->SetFirstColumnCount();
    recordView->SetColumnFooter(roll->FieldByName("salary"), skSum, QStringLiteral("#,##0.00"));
    recordView->NewSaveXlsButton(record);

    TevLayoutGroup* multi = main->NewSubGroup(avTop, ahClient, U(u"多選"), false);
    TDataSource* multiSource = Roll(lc, QStringLiteral("code, name, rank, unit"));
    TevGrid* multiGrid = multi->NewGrid(avTop, ahClient, 0, 0);
    multiGrid->setMinimumHeight(150);
    TevMultiSelectGridView* multiView = multiGrid->NewMultiSelectView(multiSource);
    TcxGridRecord(multiView, 1).SetSelected(true);
    TcxGridRecord(multiView, 3).SetSelected(true);
}

void GroupedGrid(TevLayOutControl* lc)
{
    if (!MakeDemoDatabase()) {
        lc->Group()->NewLabelRed(avTop, ahLeft, U(u"無法建立示範資料庫"), 0, 0);
        return;
    }
    TevLayoutGroup* group = lc->Group()->NewSubGroup(avTop, ahClient, U(u"依分隊、職稱群組；第一列新增資料"), false);
    TDataSource* source = Roll(lc, QStringLiteral("code, name, rank, salary, born, unit"));
    TDataSet* roll = source->DataSet();
    TevGrid* grid = group->NewGrid(avTop, ahClient, 0, 0);
    grid->setMinimumHeight(560);
    grid->NewPopupMenu();
    TevRecordGridInsert* view = grid->NewRecordInsert(source);
    view->OptionsView.GroupByBox = true;
    view->GetColumn(roll->FieldByName("unit"))->SetGroupIndex(0);
    view->GetColumn(roll->FieldByName("rank"))->SetGroupIndex(1);
    view->SetFirstColumnCount();
    view->SetColumnFooter(roll->FieldByName("salary"), skSum, QStringLiteral("#,##0.00"));
    // The first unit open down to its rows, the others closed.
    TcxGridDataController& data = view->DataController();
    for (int g = 0; g < data.Groups().Count() && data.Groups()[g].FirstRow == 0; ++g)
        data.SetGroupExpanded(g, true);
    view->AddGridButtons(lc->ButtonGroup());
}

} // namespace

TGalleryPage GalleryGridPage()
{
    return {QStringLiteral("grid"), Grids, QSize(1100, 860)};
}

TGalleryPage GalleryGroupedGridPage()
{
    return {QStringLiteral("grid-groups"), GroupedGrid, QSize(1000, 760)};
}
