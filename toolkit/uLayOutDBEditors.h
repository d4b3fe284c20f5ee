#pragma once

// The toolkit's data-bound control classes: the data-aware editors, each
// with the layout item that holds it (set by the NewDB... factory that made it).

#include "platform/ui/DBEditors.h"
#include "toolkit/uLayOutEditors.h"
#include "toolkit/uLayOutShared.h"

// Whether a check box or grid column on this field takes evBcdCheckBoxItem:
// a decimal of one digit and no decimals, read as a yes/no flag (1 or 0).
bool IsBcdCheckBoxField(const TField* field);

class TevDBLabel : public TcxDBLabel, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBLabel::TcxDBLabel;
};

class TevDBTextEdit : public TcxDBTextEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBTextEdit::TcxDBTextEdit;
};

class TevDBMaskEdit : public TcxDBMaskEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBMaskEdit::TcxDBMaskEdit;
};

class TevDBDateEdit : public TcxDBDateEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBDateEdit::TcxDBDateEdit;
};

class TevDBDateTimeEdit : public TcxDBDateEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBDateEdit::TcxDBDateEdit;
};

class TevDBTimeEdit : public TcxDBTimeEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBTimeEdit::TcxDBTimeEdit;
    TcxTimeEditTimeFormat TimeFormat() const { return FTimeFormat; }
    // The program-wide time format cut down to the parts the format shows.
    void SetTimeFormat(TcxTimeEditTimeFormat value);

private:
    TcxTimeEditTimeFormat FTimeFormat = tfHourMinSec;
};

class TevDBComboBox : public TcxDBComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBComboBox::TcxDBComboBox;
};

class TevDBCheckBox : public TcxDBCheckBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBCheckBox::TcxDBCheckBox;
};

class TevDBCheckComboBox : public TcxDBCheckComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBCheckComboBox::TcxDBCheckComboBox;
};

class TevDBCheckListBox : public TcxDBCheckListBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBCheckListBox::TcxDBCheckListBox;
};

class TevDBLookupComboBox : public TcxDBLookupComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBLookupComboBox::TcxDBLookupComboBox;
};

class TevDBMemoEdit : public TcxDBMemo, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBMemo::TcxDBMemo;
};

class TevDBImage : public TcxDBImage, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBImage::TcxDBImage;
};

class TevDBImageComboBox : public TcxDBImageComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBImageComboBox::TcxDBImageComboBox;
};

class TevDBButtonEdit : public TcxDBButtonEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBButtonEdit::TcxDBButtonEdit;
};

class TevDBSpinEdit : public TcxDBSpinEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxDBSpinEdit::TcxDBSpinEdit;
};
