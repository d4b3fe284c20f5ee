#pragma once

// One column of a grid table view: what it shows (a field by name, or a value
// kept per row key), how wide, its header and footer.

#include "platform/grid/GridTypes.h"

#include <QObject>
#include <QString>

class TcxGridTableView;
class TcxEditRepositoryItem;
struct TcxStyle;
class TField;

struct TcxGridColumnSummary
{
    TcxSummaryKind FooterKind = skNone;
    QString FooterFormat; // a number pattern; empty: the value's own text
};

class TcxGridColumn : public QObject
{
    Q_OBJECT
public:
    // A column belongs to its view; use the view's CreateColumn.
    explicit TcxGridColumn(TcxGridTableView* view);

    TcxGridTableView* GridView() const { return FView; }
    int Index() const;

    // Empty: the bound field's label.
    QString Caption() const;
    void SetCaption(const QString& value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // The column's place among the view's grouping columns, from 0; -1 when
    // the view does not group by it. Setting it moves the others along;
    // only a column bound to a field groups.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    // Visible and not grouped: the view shows it as a column of cells.
    bool Shown() const { return FVisible && FGroupIndex < 0; }

    struct
    {
        bool Editing = true;
    } Options;
    struct
    {
        const TcxStyle* Content = nullptr; // not owned
    } Styles;
    Qt::Alignment HeaderAlignmentHorz = Qt::AlignLeft;
    int BestFitMaxWidth = 0;                         // 0: no limit
    TcxEditRepositoryItem* RepositoryItem = nullptr; // not owned
    TcxPropertiesClass PropertiesClass = pcTextEdit;
    struct
    {
        bool ImmediatePost = false;
        int NullStyle = 0; // TcxCheckBoxNullValueShowingStyle
    } Properties;
    TcxGridColumnSummary Summary;
    int Tag = 0;

    struct TDataBinding
    {
        QString FieldName;
        TcxValueTypeClass ValueTypeClass = vtVariant;
    };
    const TDataBinding& DataBinding() const { return FBinding; }
    // Binding to a field of an open data set gives the column the grid's
    // starting width for it (DefaultWidth).
    void SetFieldName(const QString& name);
    void SetValueTypeClass(TcxValueTypeClass value) { FBinding.ValueTypeClass = value; }
    // The bound field, found by name in the view's data set; null for none.
    TField* Field() const;

    // The width the grid gives a column bound to a field: 8 pixels a
    // character of its display width, at least its label's, plus 4.
    static int DefaultWidth(const TField& field);

private:
    friend class TcxGridTableView;
    void Changed();
    TcxGridTableView* FView;
    QString FCaption;
    int FWidth = 64;
    int FMinWidth = 10;
    bool FVisible = true;
    int FGroupIndex = -1;
    TDataBinding FBinding;
};

using TcxGridDBColumn = TcxGridColumn;
