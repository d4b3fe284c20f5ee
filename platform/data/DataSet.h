#pragma once

// TDataSet: records in memory with a current record, fields over it, editing
// with post and cancel, filters, bookmarks, events, and the notifications its
// data sources pass to editors and views. Subclasses say where the records
// come from (a SQL query, code) by filling the store in InternalOpen.

#include "platform/data/DataTypes.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

class TDataSource;
class TDataLink;
class TDataSetFilter;

class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Open and close. Open raises EDatabaseError when the records cannot be
    // had and leaves the data set closed.
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return FState; }
    // Whether the records may be changed at all (a subclass may refuse).
    virtual bool CanModify() const { return !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Fields, owned by the data set and kept when it closes. Fields may be
    // added while it is closed (calculated and lookup fields among them).
    const QList<TField*>& Fields() const { return FFieldList; }
    int FieldCount() const { return int(FFieldList.size()); }
    TField* FindField(const QString& name) const;   // case-insensitive; null when none
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when none
    TField* AddField(std::unique_ptr<TField> field);
    template <typename T, typename... Args> T* AddField(Args&&... args)
    {
        auto field = std::make_unique<T>(std::forward<Args>(args)...);
        T* result = field.get();
        AddField(std::move(field));
        return result;
    }
    void RemoveField(TField* field);
    // "a;b" to fields; raises for an unknown name.
    QList<TField*> FieldList(const QString& names) const;
    // The value of a field by name (FieldByName(name).Value()).
    QVariant FieldValue(const QString& name) const { return FieldByName(name)->Value(); }

    // Navigation over the records that pass the filter and master range.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // answers how far it moved
    int RecNo() const;        // 1-based; 0 when empty or closed
    void SetRecNo(int recNo);
    int RecordCount() const;
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // Moves to the first record whose fields (names "a;b") equal the values
    // (one value, or a QVariantList for several fields); false leaves the
    // current record where it was.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // The value of resultField in that record, without moving; null when none.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const;

    // Editing. Moving to another record posts an edit first.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a pending edit or insert
    // Whether the record being edited has changed values.
    bool Modified() const { return FModified; }
    // Asks the links to write their editors' values into the record.
    void UpdateRecord();

    // Filter expressions: comparisons of fields and constants (=, <>, <, >,
    // <=, >=, IS [NOT] NULL, LIKE with % and _) joined by AND, OR, NOT and
    // parentheses; names in [] when they hold blanks; text in '...'. A bad
    // expression raises EDatabaseError when set or filtered and changes nothing.
    const QString& Filter() const { return FFilterText; }
    void SetFilter(const QString& expression);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    TFilterRecordEvent OnFilterRecord; // applies with the expression while Filtered
    void Refilter();                   // after OnFilterRecord's rule changed

    // Bookmarks: valid while their record exists, across edits of others.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark); // EDatabaseError when not valid
    void FreeBookmark(const TBookmark&) {}
    bool BookmarkValid(const TBookmark& bookmark) const;
    // -1, 0 or 1 by the records' order; an empty bookmark sorts first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // Views stop following while controls are disabled; the count nests.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Master/detail: this data set shows only the records whose DetailFields
    // equal the MasterFields of the master's current record, and follows it.
    void SetMasterSource(TDataSource* source);
    TDataSource* MasterSource() const;
    QString MasterFields, DetailFields; // "a;b"; set before MasterSource

    // Changes not yet written to where the records came from.
    int ChangeCount() const { return FStore.ChangeCount(); }
    TUpdateStatus UpdateStatus() const; // of the current record
    void CancelUpdates();               // back to the records as read
    void MergeChangeLog();              // take every change as read

    // Events. A Before... handler may throw (Abort() for silence) to stop.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    bool AutoCalcFields = true; // recalculate while a record is edited

    // Reading any visible record without moving (for views): 0-based row.
    QVariant RecordRaw(int row, const TField* field) const;
    QString RecordText(int row, const TField* field, bool display = true) const;
    int CurrentRow() const { return FCurrent; }

protected:
    // Fill the store (and the fields) from the source; called by Open with an
    // empty store. Throw EDatabaseError to fail the open.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // A subclass's reaction to the master moving; the default narrows the
    // records to the master's values.
    virtual void MasterChanged();

    TRecordStore& Store() { return FStore; }
    const TRecordStore& Store() const { return FStore; }
    // One record from the values of every field in field order; calculated
    // and lookup fields are worked out here. AppendRecord adds it to the store.
    QByteArray EncodeRecord(std::vector<QVariant>& values);
    void AppendRecord(std::vector<QVariant>& values);
    // Replace the records wholesale (a refresh); current goes to the first.
    void ReplaceStore(TRecordStore&& store);
    void SetFieldsChanged();
    // Sends an event to the data sources (and so to the links).
    void DataEvent(TDataEvent event, qintptr info = 0);
    void RaiseError(const QString& message) const;
    QString Describe() const; // the data set's name for messages

private:
    friend class TField;
    friend class TDataSource;
    friend class TMasterLink;

    QVariant GetFieldRaw(const TField* field) const;
    void SetFieldRaw(TField* field, const QVariant& raw);
    void CalculateFields(std::vector<QVariant>& values);
    bool HasCalcFields() const { return FCalcFieldCount > 0; }
    void SetState(TDataSetState state);
    // Raises when a change of the data set (post, cancel, edit, insert,
    // delete, a move) is asked for from inside an event of one still under way:
    // it would work on an edit buffer the outer change is about to store.
    void CheckIdle(const char* what) const;
    // Marks a change under way for as long as it lives.
    class TChangeScope
    {
    public:
        TChangeScope(TDataSet& dataSet, const char* what) : FRollback(dataSet.FChanging, what) {}

    private:
        QScopedValueRollback<const char*> FRollback;
    };
    // Events after a record was stored: each is sent, and errors are logged, not raised.
    void NotifyWritten(std::initializer_list<TDataEvent> events);
    void InsertRecordAt(int row, bool append);
    int ViewCount() const;
    int StoreIndex(int row) const; // view row -> store index
    void RebuildView();
    bool RecordAccepted(const QByteArray& record);
    void SetCurrent(int row);
    void DoScroll(int row);
    void InsertAt(int row, bool append);
    void RemoveRow(int row, bool markDeleted);
    bool RecordMatches(int storeIndex, const QList<TField*>& fields, const QVariantList& values,
                       TLocateOptions options) const;
    void AddSource(TDataSource* source);
    void RemoveSource(TDataSource* source);

    TRecordStore FStore;
    std::vector<std::unique_ptr<TField>> FFields;
    QList<TField*> FFieldList;
    int FCalcFieldCount = 0;
    TDataSetState FState = dsInactive;
    TDataSetState FCalcSavedState = dsInactive;
    std::vector<QVariant>* FCalcValues = nullptr;
    std::vector<QVariant> FEditValues;
    bool FModified = false;
    const char* FChanging = nullptr; // the change under way, for CheckIdle
    bool FReadOnly = false;
    int FCurrent = -1; // view row
    bool FBof = true, FEof = true;
    bool FViewActive = false; // filtered or ranged: FView lists store indexes
    std::vector<int> FView;
    QString FFilterText;
    std::unique_ptr<TDataSetFilter> FFilter;
    bool FFiltered = false;
    int FDisableCount = 0;
    bool FChangedWhileDisabled = false;
    QList<TDataSource*> FSources;
    std::unique_ptr<TDataLink> FMasterLink;
    QList<TField*> FRangeFields;
    QVariantList FRangeValues;
};
