#pragma once

// The toolkit's control classes. Each keeps the layout item that holds it in
// LayoutItem, set by the group factory that made it.

#include "platform/rtl/OleDate.h"
#include "platform/ui/Editors.h"
#include "toolkit/uLayOut.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

struct TevItemRef
{
    TevLayoutItem* LayoutItem = nullptr;
};

class TevLabel : public TcxLabel, public TevItemRef
{
    Q_OBJECT
public:
    using TcxLabel::TcxLabel;
};

// Shows column xIndex of the lookup list's row whose key is the text being
// edited in its combo box, and nothing while no row matches.
class TevLookupLabel : public TevLabel
{
    Q_OBJECT
public:
    explicit TevLookupLabel(QWidget* owner);
    // Gives the combo box's change event back: a label freed first leaves no
    // handler behind that would reach it.
    ~TevLookupLabel() override;
    int xIndex = 0;
    TcxLookupComboBox* LookupComboBox() const { return FLookupComboBox; }
    // Takes the combo box's change event for itself.
    void SetLookupComboBox(TcxLookupComboBox* value);
    void LookupChanged(QObject* sender);

private:
    QPointer<TcxLookupComboBox> FLookupComboBox;
};

class TevTextEdit : public TcxTextEdit, public TevItemRef
{
    Q_OBJECT
public:
    using TcxTextEdit::TcxTextEdit;
};

class TevMemoEdit : public QPlainTextEdit, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevMemoEdit(QWidget* owner);
    int LineCount() const { return int(toPlainText().split(u'\n').size()); }
};

class TevSpinEdit : public QSpinBox, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevSpinEdit(QWidget* owner);
};

class TevDateEdit : public QDateEdit, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevDateEdit(QWidget* owner);
    TDateTime MinDate() const;
    void SetMinDate(TDateTime value);
    TDateTime MaxDate() const;
    void SetMaxDate(TDateTime value);
};

class TevTimeEdit : public QTimeEdit, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevTimeEdit(QWidget* owner);
    TcxTimeEditTimeFormat TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(TcxTimeEditTimeFormat value);

private:
    TcxTimeEditTimeFormat FTimeFormat = tfHourMinSec;
};

class TevComboBox : public TcxComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxComboBox::TcxComboBox;
    // A fixed list on the combo's own settings: the entries are appended.
    void LoadComboBox(const QStringList& aArr, bool AllowClear);
};

class TevImageComboBox : public QComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

class TevLookupComboBox : public TcxLookupComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxLookupComboBox::TcxLookupComboBox;
};

class TevCheckComboBox : public TcxCheckComboBox, public TevItemRef
{
    Q_OBJECT
public:
    using TcxCheckComboBox::TcxCheckComboBox;
};

class TevCheckListBox : public QListWidget, public TevItemRef
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    void AddItem(const QString& text, bool checked = false);
    bool Checked(int index) const;
};

class TevCheckBox : public QCheckBox, public TevItemRef
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    bool Transparent = false;
};

class TevKeyCheckBox : public TevCheckBox
{
    Q_OBJECT
public:
    using TevCheckBox::TevCheckBox;
    QString Key; // a value the caller attaches to the box
};

class TevTempCheckBox : public QCheckBox, public TevItemRef
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};

// A framed group of radio buttons, one chosen.
class TevRadioGroup : public QGroupBox, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevRadioGroup(QWidget* owner);
    void AddItem(const QString& caption);
    int Count() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
};

class TevRadioButton : public QRadioButton, public TevItemRef
{
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};

// Shows a picture; a press raises OnClick.
class TevImageEdit : public QLabel, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevImageEdit(QWidget* owner);
    void SetPicture(const QPixmap& picture) { setPixmap(picture); }
    TNotifyEvent OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A text editor with a button at its right end.
class TevButtonEdit : public TcxTextEdit, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevButtonEdit(QWidget* owner);
    TNotifyEvent OnButtonClick;
};

class TevListBox : public QListWidget, public TevItemRef
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
};

class TevListView : public QTreeWidget, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevListView(QWidget* owner);
};

// A read-only link text; a single click opens web and mail addresses.
class TevHyperLink : public QLabel, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevHyperLink(QWidget* owner);
    bool SingleClick = false;
    bool ReadOnly = true;
    bool Transparent = false;
    QColor Color;
    void SetCaption(const QString& value);
    bool AutoSize = false;
    // Replaces opening the address; gets the link text.
    std::function<void(const QString&)> OnStartClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Start();
};

class TevProgressBar : public QProgressBar, public TevItemRef
{
    Q_OBJECT
public:
    explicit TevProgressBar(QWidget* owner);
};

class TevEditRepositoryComboBoxItem : public TcxEditRepositoryComboBoxItem
{
    Q_OBJECT
public:
    using TcxEditRepositoryComboBoxItem::TcxEditRepositoryComboBoxItem;
};

// A fixed-list item list for combo boxes: from a comma text or entries.
TevEditRepositoryComboBoxItem* NewComboRepositoryItem(QObject* owner, const QString& commaText, bool AllowClear);
TevEditRepositoryComboBoxItem* NewComboRepositoryItem(QObject* owner, const QStringList& entries, bool AllowClear);
