#pragma once

// TDataSource connects a data set to the editors and views that show it.
// Each of those holds a data link (TDataLink, or TFieldDataLink for one
// field), which the data source calls whenever the data set changes.
//
// An editor bound to one field:
//
//     TFieldDataLink FLink;                      // a member of the editor
//     FLink.OnDataChange = [this] { setText(FLink.EditText()); setReadOnly(!FLink.CanModify()); };
//     FLink.OnUpdateData = [this] { FLink.Field()->SetAsString(text()); };
//     FLink.SetDataSource(ds); FLink.SetFieldName("Name");
//     // on every keystroke: if (!FLink.Edit()) revert; else FLink.Modified();
//
// Post asks every link to update the record first (OnUpdateData runs for a
// link marked Modified), so a typed value is never lost.

#include "platform/data/DataSet.h"
#include "platform/data/DataTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TDataSource;

class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The data source is enabled and its data set is open.
    bool Active() const { return FActive; }
    // The data set is in edit or insert state.
    bool Editing() const { return FEditing; }
    bool ReadOnly = false;
    // Hears the data set also while its controls are disabled.
    bool NotifyWhileDisabled = false;
    // Puts the data set into edit state when the source allows (AutoEdit);
    // answers whether it is editing now.
    bool Edit();
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance);
    virtual void RecordChanged(TField*) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void RecordInserting(int) {}
    virtual void RecordInserted(int row);
    virtual void RecordDeleting(int) {}
    virtual void RecordDeleted(int row);
    // The data set is about to move or write (deCheckBrowseMode).
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, qintptr info);
    void UpdateState();

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FUpdating = false;
};

class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Whether editors may put the data set into edit state themselves.
    bool AutoEdit = true;
    // dsInactive when there is no data set or the source is disabled.
    TDataSetState State() const;
    // Edit() of the data set when AutoEdit allows and it is browsing.
    void Edit();

    TDataSetNotifyEvent OnStateChange;
    std::function<void(TField* field)> OnDataChange; // field: null for the whole record

signals:
    // The same notifications for code that prefers signals.
    void StateChanged();
    void DataChanged(TField* field);

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, qintptr info, bool quiet);
    // SetDataSet(nullptr) for destructors: logs what a link raises.
    void LeaveDataSet() noexcept;

    QPointer<TDataSet> FDataSet;
    bool FEnabled = true;
    TDataSetState FLastState = dsInactive;
    QList<TDataLink*> FLinks;
};

// A link to one field by name: the field is found again whenever the data
// set opens or its fields change.
class TFieldDataLink : public TDataLink
{
public:
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    TField* Field() const { return FField; }
    // Editing is possible: a field that is not read-only (nor calculated),
    // a data set that can be changed, a link that is not read-only.
    bool CanModify() const;
    // The editor changed its value: OnUpdateData runs before the next post.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Undo the editor's change: reload from the field.
    void Reset();
    // The field's texts, empty without a field.
    QString DisplayText() const;
    QString EditText() const;

    std::function<void()> OnDataChange;    // reload the editor from the field
    std::function<void()> OnEditingChange; // Editing() changed
    std::function<void()> OnUpdateData;    // write the editor's value into the field
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* field) override;
    void LayoutChanged() override;
    void UpdateData() override;

private:
    void UpdateField();

    QString FFieldName;
    TField* FField = nullptr;
    bool FModified = false;
};
