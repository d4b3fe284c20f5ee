#pragma once

// Fields: one column of a data set. A field reads and writes the data set's
// active record (the current one, the one being edited, or the one whose
// calculated fields are being worked out) and turns values to text.
//
// Inside, a record keeps each value in a plain form: null, qlonglong, double,
// QString, QByteArray, bool, QDate, QTime or QDateTime ("raw" below). A
// field's class decides which raw forms it takes and how it shows them.

#include "platform/data/DataTypes.h"
#include "platform/rtl/OleDate.h"

#include <QString>
#include <QVariant>
#include <memory>

class TField
{
public:
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Definition
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name) { FFieldName = name; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; }
    // Characters; a default per type and size until set.
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    // Strings: the length in characters; decimals: the number of decimals.
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind) { FFieldKind = kind; }
    bool Calculated() const { return FFieldKind == fkCalculated; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags flags) { FProviderFlags = flags; }
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format) { FDisplayFormat = format; }
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& format) { FEditFormat = format; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment) { FAlignment = alignment; }

    // Lookup fields (fkLookup): the value of LookupResultField in the record
    // of LookupDataSet whose LookupKeyFields equal this data set's KeyFields.
    QString KeyFields, LookupKeyFields, LookupResultField;
    TDataSet* LookupDataSet = nullptr;

    TDataSet* DataSet() const { return FDataSet; }
    // The position in the data set's Fields.
    int Index() const { return FIndex; }

    // Values of the active record. Setters raise EDatabaseError naming the
    // field for a value it cannot hold and leave the record as it was.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const;
    void Clear();
    QString AsString() const;
    void SetAsString(const QString& text);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBytes() const;
    // DisplayFormat, else the program-wide formats; empty for null.
    QString DisplayText() const;
    // What an editor shows while editing: EditFormat, else AsString.
    QString EditText() const;
    void SetEditText(const QString& text) { SetAsString(text); }

    // The same for a raw value of any record (for views that draw many rows).
    virtual QVariant ValueOf(const QVariant& raw) const;
    virtual QString TextOf(const QVariant& raw, bool display) const;
    // A value given by code or typed text, made raw; throws for a wrong one.
    virtual QVariant RawOf(const QVariant& value) const;

    // Called after a value was set, and before it is set (throw to refuse).
    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;

protected:
    TField(TFieldType type, const QString& name, int size);
    virtual int DefaultDisplayWidth() const { return 10; }
    [[noreturn]] void RaiseBadValue(const QVariant& value) const;

private:
    friend class TDataSet;
    QString FFieldName, FDisplayLabel, FDisplayFormat, FEditFormat;
    int FDisplayWidth = 0;
    int FSize = 0;
    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    bool FReadOnly = false, FVisible = true, FRequired = false;
    TProviderFlags FProviderFlags = TProviderFlags(pfInUpdate) | pfInWhere;
    TAlignment FAlignment = taLeftJustify;
    TDataSet* FDataSet = nullptr;
    int FIndex = -1;
};

class TStringField : public TField
{
public:
    explicit TStringField(const QString& name = {}, int size = 20) : TStringField(ftString, name, size) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TStringField(TFieldType type, const QString& name, int size) : TField(type, name, size) {}
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField
{
public:
    explicit TWideStringField(const QString& name = {}, int size = 20) : TStringField(ftWideString, name, size) {}
};

// Whole numbers; the subclasses fix the range.
class TIntegerField : public TField
{
public:
    explicit TIntegerField(const QString& name = {}) : TIntegerField(ftInteger, name) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TIntegerField(TFieldType type, const QString& name);
    int DefaultDisplayWidth() const override;
};

class TSmallintField : public TIntegerField
{
public:
    explicit TSmallintField(const QString& name = {}) : TIntegerField(ftSmallint, name) {}
};

class TLargeintField : public TIntegerField
{
public:
    explicit TLargeintField(const QString& name = {}) : TIntegerField(ftLargeint, name) {}
};

// Fractional numbers. DisplayFormat/EditFormat take number patterns:
// "0" a digit always shown, "#" a digit when there is one, "," thousands
// separators, "." the decimal point; other characters are copied.
class TNumericField : public TField
{
public:
    // Total digits (decimal fields; 0 when unknown).
    int Precision() const { return FPrecision; }
    void SetPrecision(int precision) { FPrecision = precision; }
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TNumericField(TFieldType type, const QString& name, int size);
    int DefaultDisplayWidth() const override;

private:
    int FPrecision = 0;
};

class TFloatField : public TNumericField
{
public:
    explicit TFloatField(const QString& name = {}) : TNumericField(ftFloat, name, 0) {}
    // A money value (ftCurrency): shown with two decimals when no format is set.
    bool Currency() const { return DataType() == ftCurrency; }

protected:
    TFloatField(TFieldType type, const QString& name) : TNumericField(type, name, 0) {}
};

class TCurrencyField : public TFloatField
{
public:
    explicit TCurrencyField(const QString& name = {}) : TFloatField(ftCurrency, name) {}
};

// Exact decimals: a text value keeps every digit it was given.
class TBCDField : public TNumericField
{
public:
    explicit TBCDField(const QString& name = {}, int precision = 18, int scale = 4)
        : TBCDField(ftBCD, name, precision, scale)
    {}

protected:
    TBCDField(TFieldType type, const QString& name, int precision, int scale);
};

class TFMTBCDField : public TBCDField
{
public:
    explicit TFMTBCDField(const QString& name = {}, int precision = 18, int scale = 4)
        : TBCDField(ftFMTBcd, name, precision, scale)
    {}
};

// Date, time and date-time values; AsDateTime is the program's TDateTime and
// texts use the program-wide formats unless DisplayFormat (date-time pattern
// letters of FormatDateTime) is set.
class TDateTimeField : public TField
{
public:
    explicit TDateTimeField(const QString& name = {}) : TField(ftDateTime, name, 0) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TDateTimeField(TFieldType type, const QString& name) : TField(type, name, 0) {}
    int DefaultDisplayWidth() const override;
};

class TDateField : public TDateTimeField
{
public:
    explicit TDateField(const QString& name = {}) : TDateTimeField(ftDate, name) {}
};

class TTimeField : public TDateTimeField
{
public:
    explicit TTimeField(const QString& name = {}) : TDateTimeField(ftTime, name) {}
};

// A server time stamp; behaves as a date-time field.
class TSQLTimeStampField : public TField
{
public:
    explicit TSQLTimeStampField(const QString& name = {}) : TField(ftTimeStamp, name, 0) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    int DefaultDisplayWidth() const override { return 19; }
};

class TBooleanField : public TField
{
public:
    explicit TBooleanField(const QString& name = {});
    // "True;False" by default: the texts for true and false.
    QString DisplayValues = QStringLiteral("True;False");
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    int DefaultDisplayWidth() const override { return 5; }
};

// Bytes of any length; its subclasses hold text or pictures.
class TBlobField : public TField
{
public:
    explicit TBlobField(const QString& name = {}) : TField(ftBlob, name, 0) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TBlobField(TFieldType type, const QString& name) : TField(type, name, 0) {}
};

class TMemoField : public TBlobField
{
public:
    explicit TMemoField(const QString& name = {}) : TBlobField(ftMemo, name) {}
    QVariant ValueOf(const QVariant& raw) const override;
    QString TextOf(const QVariant& raw, bool display) const override;
    QVariant RawOf(const QVariant& value) const override;

protected:
    TMemoField(TFieldType type, const QString& name) : TBlobField(type, name) {}
};

class TWideMemoField : public TMemoField
{
public:
    explicit TWideMemoField(const QString& name = {}) : TMemoField(ftWideMemo, name) {}
};

class TGraphicField : public TBlobField
{
public:
    explicit TGraphicField(const QString& name = {}) : TBlobField(ftGraphic, name) {}
};

// A nested data set; no driver here gives one, so it holds no value.
class TDataSetField : public TField
{
public:
    explicit TDataSetField(const QString& name = {}) : TField(ftDataSet, name, 0) {}
    QVariant RawOf(const QVariant& value) const override;
};

// A new field of the class that holds the type (TFMTBCDField for ftFMTBcd,
// TMemoField for ftMemo and ftOraClob ...). Size: strings' length, decimals'
// scale; precision: decimals' digits.
std::unique_ptr<TField> CreateField(TFieldType type, const QString& name, int size = 0, int precision = 0);

// Number patterns of TNumericField.DisplayFormat.
QString FormatFloat(const QString& format, double value);
