#pragma once

// The shared vocabulary of the data layer: field types and kinds, provider
// flags, data-set states, the notifications a data set sends to its sources,
// and its errors.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QFlags>
#include <functional>

class TDataSet;
class TField;

enum TFieldType
{
    ftUnknown,
    ftString,
    ftWideString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftMemo,
    ftWideMemo,
    ftOraClob,
    ftBlob,
    ftGraphic,
    ftDataSet
};

enum TFieldKind
{
    fkData,
    fkCalculated,
    fkLookup
};

enum TProviderFlag
{
    pfInUpdate = 0x1, // written by UPDATE and INSERT
    pfInWhere = 0x2,  // compared with its value as read, so a change at the server is found
    pfInKey = 0x4,    // identifies the row
    pfHidden = 0x8
};
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

enum TAlignment
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

enum TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsCalcFields
};

// What a data set tells its data sources (and they their links).
enum TDataEvent
{
    deFieldChange,     // info: the field whose value changed in the record being edited
    deRecordChange,    // the current record's values changed (post, cancel)
    deDataSetChange,   // anything may have changed: reread everything
    deDataSetScroll,   // another record became current
    deLayoutChange,    // the fields changed
    deUpdateRecord,    // write pending editor values into the record now (before a post)
    deUpdateState,     // the state (or Active) changed
    deRecordInserting, // info: a record is about to come at this 0-based position (insert, append)
    deRecordInserted,  // ... and has come; nothing else happens between the two
    deRecordDeleting,  // info: the record at this 0-based position is about to leave (delete, cancelled insert)
    deRecordDeleted,   // ... and has left
    deCheckBrowseMode  // about to move or write: links with edits of their own (details) post them now, or throw
};

enum TUpdateStatus
{
    usUnmodified,
    usModified,
    usInserted,
    usDeleted
};

enum TLocateOption
{
    loCaseInsensitive = 0x1,
    loPartialKey = 0x2
};
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// A record's place that survives edits of other records; empty for none.
using TBookmark = QByteArray;

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TFieldNotifyEvent = std::function<void(TField& field)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

// Any failure of the data layer: a missing field or parameter, a wrong value,
// an operation in the wrong state, SQL that the database refused.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// ApplyUpdates could not write a record; nothing was written and every
// pending change is still in the data set.
class EApplyUpdatesError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// Raised by a Before... event to stop the operation without a message.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
[[noreturn]] void Abort();

// Text names, for messages and tests.
QString FieldTypeName(TFieldType type);
bool IsBlobType(TFieldType type);
