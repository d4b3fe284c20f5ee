#pragma once

#include "platform/data/SqlDataSet.h"
#include "toolkit/uLayOutGrid.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// A real SQLite file with a table of people, a data set over a query of it
// and a toolkit window holding a grid on that data set.
class TGridFixture
{
public:
    // rows people R00001 ... with Chinese names, amounts, dates and notes
    // (every seventh amount and note empty).
    explicit TGridFixture(int rows, const QString& sql = QStringLiteral("SELECT * FROM people ORDER BY id"));
    ~TGridFixture();

    QString DbPath() const { return FDir.filePath(QStringLiteral("grid.db")); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    TSqlDataSet& DataSet() { return *FDataSet; }
    TDataSource& Source() { return *FSource; }
    TevGrid* Grid() const { return FGrid; }
    TevLayOutControl* Layout() const { return FLayout; }
    QWidget& Window() { return *FWindow; }

    static QString Code(int i) { return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')); }

private:
    QTemporaryDir FDir;
    QString FConnection;
    std::unique_ptr<QWidget> FWindow;
    std::unique_ptr<TSqlDataSet> FDataSet;
    std::unique_ptr<TDataSource> FSource;
    TevLayOutControl* FLayout = nullptr;
    TevGrid* FGrid = nullptr;
};
