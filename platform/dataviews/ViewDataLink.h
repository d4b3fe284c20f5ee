#pragma once

#include "platform/data/DataSource.h"

#include <functional>

// A view's link to its data source: OnChange runs whenever the records or
// the fields may have changed (open, close, edits, inserts, deletes); a mere
// move of the current record is no change for a view that shows all rows.
class TViewDataLink : public TDataLink
{
public:
    std::function<void()> OnChange;

protected:
    void ActiveChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(TField*) override { Changed(); }
    void LayoutChanged() override { Changed(); }

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

// The data set of a source when it is there and open; null otherwise.
TDataSet* OpenDataSet(const TDataSource* source);
