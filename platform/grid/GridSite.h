#pragma once

// What a grid table view shows on screen: the table of rows (with the
// preview line under each row), the footer row and the filter bar.

#include <QTableView>
#include <QWidget>
#include <optional>

class QLabel;
class TcxGridTableView;
class TcxGridColumn;
class TcxGridFooterBar;
class TcxGridGroupByBox;
class TcxGridHeaderDrag;
struct TcxGridLine;

class TcxGridTable : public QTableView
{
    Q_OBJECT
public:
    TcxGridTable(TcxGridTableView& view, QWidget* parent);
    void keyboardSearch(const QString& search) override;
    int RowContentHeight(int row) const { return sizeHintForRow(row); }
    // Expands, collapses (or, without expand, toggles) the group row at a
    // line; false when the line is no group row.
    bool ToggleGroup(int line, std::optional<bool> expand = std::nullopt);
    // Where a group row's expand box is drawn (empty for other lines).
    QRect ExpandBox(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void PaintLine(QPainter& painter, int line, const TcxGridLine& what);
    TcxGridTableView& FView;
    QString FSearch;
    qint64 FSearchAt = 0;
};

class TcxGridSite : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGridSite(TcxGridTableView& view);
    TcxGridTable* Table() const { return FTable; }
    TcxGridFooterBar* FooterBar() const { return FFooter; }
    TcxGridGroupByBox* GroupByBox() const { return FGroupByBox; }
    QLabel* FilterBar() const { return FFilterBar; }
    // Takes the view's columns, options and rows.
    void Sync();
    // Moves the current row to the data set's record.
    void FollowDataSet();
    // The table's current line moved: the data set follows.
    void CurrentLineChanged(int line);
    // The preview line's height for a row (0 without preview).
    int PreviewHeight(int row) const;
    TcxGridColumn* ColumnAtSection(int section) const;

signals:
    void HeaderMenuRequested(TcxGridColumn* column, const QPoint& globalPos);
    void FooterMenuRequested(TcxGridColumn* column, const QPoint& globalPos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateRowHeights();
    TcxGridTableView& FView;
    TcxGridTable* FTable;
    TcxGridFooterBar* FFooter;
    TcxGridGroupByBox* FGroupByBox;
    QLabel* FFilterBar;
    bool FFollowing = false;
};

// The footer row: each visible column's summary text under its column.
class TcxGridFooterBar : public QWidget
{
    Q_OBJECT
public:
    TcxGridFooterBar(TcxGridTableView& view, TcxGridTable& table, QWidget* parent);
    QSize sizeHint() const override;
    TcxGridColumn* ColumnAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TcxGridTableView& FView;
    TcxGridTable& FTable;
};

// The text the filter bar shows for a filter expression.
QString FilterBarText(const QString& filterText);
// The new-item row's prompt.
QString NewItemRowText();
