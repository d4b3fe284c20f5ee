#pragma once

// The layout toolkit: windows built in code from a layout control, its groups
// and items, and group factories that make each control in one call.

#include "platform/data/DataSource.h"
#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutControl.h"
#include "platform/ui/PageControl.h"
#include "toolkit/uLayOutShared.h"

#include <QStringList>

class TcxSplitter;
class TcxLookupComboBox;
class TcxEditRepositoryCheckComboBox;
class TevLayoutGroup;
class TevLayoutItem;
class TevLabel;
class TevLookupLabel;
class TevTextEdit;
class TevMemoEdit;
class TevSpinEdit;
class TevDateEdit;
class TevTimeEdit;
class TevComboBox;
class TevImageComboBox;
class TevLookupComboBox;
class TevCheckComboBox;
class TevCheckListBox;
class TevCheckBox;
class TevTempCheckBox;
class TevKeyCheckBox;
class TevRadioGroup;
class TevRadioButton;
class TevImageEdit;
class TevButtonEdit;
class TevListBox;
class TevListView;
class TevHyperLink;
class TevProgressBar;
class TevPageControl;
class TevButton;
class TevDBPivotGrid;
class TevDBTreeList;
class TField;
class TevGrid;
class QLabel;
class TField;
class TDateTimeField;
class TSQLTimeStampField;
class TcxEditRepositoryLookupComboBoxItem;
class TevDBLabel;
class TevDBTextEdit;
class TevDBMaskEdit;
class TevDBMemoEdit;
class TevDBSpinEdit;
class TevDBDateEdit;
class TevDBDateTimeEdit;
class TevDBTimeEdit;
class TevDBComboBox;
class TevDBCheckBox;
class TevDBCheckComboBox;
class TevDBCheckListBox;
class TevDBLookupComboBox;
class TevDBImage;
class TevDBImageComboBox;
class TevDBButtonEdit;

enum TcxTimeEditTimeFormat
{
    tfHourMinSec,
    tfHourMin,
    tfHour
};

// Every action the toolkit makes.
class TevAction : public TAction
{
    Q_OBJECT
public:
    using TAction::TAction;
};

// The layout control of a toolkit window: fills its parent, keeps a main
// group and a button row, and hands out top-level groups, actions, splitters.
class TevLayOutControl : public TdxLayoutControl
{
    Q_OBJECT
public:
    // Owned by and placed on `parent`.
    explicit TevLayOutControl(QWidget* parent);
    static TevLayOutControl* CreateByOwner(QWidget* parent) { return new TevLayOutControl(parent); }

    // The data-bound editors' data source; set by the caller, never owned.
    TDataSource* DataSource = nullptr;

    // Whichever of Group and HeriGroup is asked first fixes the main group's
    // direction; both answer that one group afterwards.
    TevLayoutGroup* Group();
    TevLayoutGroup* HeriGroup();
    // The button row: the first child of the main group.
    TevLayoutGroup* ButtonGroup();

    TevLayoutGroup* NewGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevLayoutGroup* NewHoriGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevLayoutGroup* NewPageGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevAction* NewAction(const QString& aCaption, TNotifyEvent aExec, TNotifyEvent aUpd);
    // A splitter beside this control (set the control's Align first).
    TcxSplitter* NewSpliter(int nMinSize);
    // The large layout's look; set it as LookAndFeel before adding groups.
    TdxCustomLayoutLookAndFeel* Dialog16Layout();

    bool IsLargeLayout() const;

private:
    TevLayoutGroup* FGroup = nullptr;
    TevLayoutGroup* FButtonGroup = nullptr;
};

class TevLayoutItem : public TdxLayoutItem
{
    Q_OBJECT
public:
    using TdxLayoutItem::CaptionLayout;
    using TdxLayoutItem::TdxLayoutItem;
    void CaptionAlignHorz(const QString& aCaption, TdxLayoutAlignHorz aAlignHoz);
    void CaptionLayout(const QString& aCaption, TdxCaptionLayout aLayout);
    void Layout(TdxCaptionLayout aLayout) { SetCaptionLayout(aLayout); }
};

// A group with factories. A toolkit group is never dissolved by packing.
class TevLayoutGroup : public TdxLayoutGroup
{
    Q_OBJECT
public:
    using TdxLayoutGroup::TdxLayoutGroup;

    // An empty caption also removes the border; a non-empty one shows a
    // hidden group again.
    void SetCaption(const QString& value);
    QString Caption() const { return TdxLayoutGroup::Caption(); }
    void Pack() override {}
    bool Dissolvable() const override { return false; }

    bool IsLargeLayout() const;
    int EditHeight() const;
    int TextWidth(int n) const; // pixels for n characters

    TevLayoutGroup* NewSubGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                bool AllowExpand);
    TevLayoutGroup* NewSubHoriGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                    bool AllowExpand);
    TevLayoutItem* NewLayoutItem(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevLayoutItem* NewControl(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, QWidget* aControl,
                              const QString& aCaption);
    TevLayoutItem* NewLayoutCaption(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TdxLayoutSplitterItem* NewSpliterItem();
    TevButton* NewButton(TAction* aAction, TdxLayoutAlignHorz aHorz);
    void Show32ExpandButton(bool IsExpand);

    // Editor factories.
    TevLabel* NewLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                       int nHeight);
    TevLabel* NewLabelBlue(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                           int nHeight);
    TevLabel* NewLabelRed(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                          int nHeight);
    TevLabel* NewBorderLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                             int nHeight);
    QLabel* NewTempLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                         int nHeight);
    TevTextEdit* NewTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevTextEdit* NewUpperCaseTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                      int nWidth);
    TevTextEdit* NewPasswordEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                 int nWidth);
    TevMemoEdit* NewMemoEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevSpinEdit* NewSpinEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevDateEdit* NewDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevTimeEdit* NewTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TcxTimeEditTimeFormat aTimeFormat);
    TevComboBox* NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevComboBox* NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                             const QStringList& aArr, bool AllowClear);
    TevComboBox* NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth,
                             const QString& cItem);
    TevImageComboBox* NewImageComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                       int nWidth);
    TevLookupComboBox* NewLookupComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth);
    TevLookupLabel* NewLookupLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TcxLookupComboBox* aEdit,
                                   int aIndex);
    TevCheckComboBox* NewCheckComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                       TcxEditRepositoryCheckComboBox* aRepository);
    TevCheckListBox* NewCheckListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz);
    TevCheckBox* NewCheckBox(const QString& aCaption, TdxLayoutAlignHorz aHorz, TdxLayoutAlignVert aVert);
    TevTempCheckBox* NewTempCheckBox(const QString& aCaption, TdxLayoutAlignHorz aHorz);
    TevKeyCheckBox* NewKeyCheckBox(const QString& aKey, const QString& aCaption);
    TevRadioGroup* NewRadioGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevRadioButton* NewRadioButton(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption);
    TevImageEdit* NewImage(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevButtonEdit* NewButtonEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                 int nWidth);
    TevListBox* NewListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz);
    TevListView* NewListView(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevHyperLink* NewHyperLink(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption, int nWidth);
    TevProgressBar* NewProgressBar(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz);
    TevPageControl* NewPageControl(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz);
    // A data grid without caption; a width or height above 0 is set in pixels.
    TevGrid* NewGrid(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, int nWidth, int nHeight);

    // Data-bound editor factories: the editor is bound to oCol in the layout
    // control's DataSource (once, when made), captioned with the field's label
    // and sized by its display width.
    TevDBLabel* NewDBLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol, bool ShowCaption);
    TevDBTextEdit* NewDBStaticText(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol, bool aShowCaption);
    TevDBMemoEdit* NewDBStaticMemo(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol, bool aIsAutoExpand,
                                   bool aIsExpanded);
    TevDBTextEdit* NewDBTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBTextEdit* NewDBUpperCaseTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBMaskEdit* NewDBMasktEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBMemoEdit* NewDBMemoEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol, bool aShowCaption);
    TevDBSpinEdit* NewDBSpinEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBDateEdit* NewDBDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TSQLTimeStampField* oCol);
    TevDBDateEdit* NewDBDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDateTimeField* oCol);
    TevDBDateTimeEdit* NewDBDateTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                         TcxTimeEditTimeFormat aTimeFormat);
    TevDBTimeEdit* NewDBTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                 TcxTimeEditTimeFormat aTimeFormat, bool ShowCaption);
    TevDBComboBox* NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBComboBox* NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                 const QStringList& aArr, bool AllowClear);
    TevDBComboBox* NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                 const QString& cItem);
    TevDBCheckBox* NewDBCheckBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBCheckComboBox* NewDBCheckComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBCheckListBox* NewDBCheckListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBLookupComboBox* NewDBLookupComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                             TField* oColName);
    TevDBLookupComboBox* NewDBLookups(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol1, TField* oCol2,
                                      TcxEditRepositoryLookupComboBoxItem* erLookup);
    TevDBImage* NewDBImage(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBImageComboBox* NewDBImageComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);
    TevDBButtonEdit* NewDBButtonEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol);

    // Data views (uLayOutViews.h); none keeps its layout item.
    TevDBPivotGrid* NewPivotGrid(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds);
    TevDBTreeList* NewTreeList(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds);
    TevDBTreeList* NewDBTreeList(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDataSource* ds,
                                 const TField* oKey, const TField* oPar);

private:
    TdxCustomLayoutLookAndFeel* NewGroupLookAndFeel() const;
    // Places a made control under a new item and stores the item in it.
    template <class T> T* Place(T* control, TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& caption)
    {
        control->LayoutItem = NewControl(aVert, aHorz, control, caption);
        return control;
    }
    friend class TevLayOutControl;
};

// A button whose click is disabled while it runs.
class TevButton : public TcxButton
{
    Q_OBJECT
public:
    using TcxButton::TcxButton;
    TevLayoutItem* LayoutItem = nullptr;

    // Disabled while the inherited click runs; enabled again on every path.
    void Click() override;
    void AddDropDownButton(TAction* aAction);
    void AddDropDownSeparator();
    void HintMessage(const QString& cMsg);

private:
    void PrepareDropDown();
};

class TevTabSheet;

// A page control whose tabs from MaxActiveCloseIndex on show a close button
// while active (with -1 the close-button mode stays as the caller set it).
class TevPageControl : public TcxPageControl
{
    Q_OBJECT
public:
    explicit TevPageControl(QWidget* owner);
    // Fills and is placed on `parent`.
    static TevPageControl* CreateByOwner(QWidget* parent);

    TevTabSheet* NewTabSheet(const QString& aCaption);
    TevLayOutControl* NewLayOutControl(const QString& aCaption);
    int MaxActiveCloseIndex() const { return FMaxActiveCloseIndex; }
    void SetMaxActiveCloseIndex(int value) { FMaxActiveCloseIndex = value; }

protected:
    void Change() override;

private:
    int FMaxActiveCloseIndex = -1;
};

class TevTabSheet : public TcxTabSheet
{
    Q_OBJECT
public:
    using TcxTabSheet::TcxTabSheet;
    // A layout control that fills the tab.
    TevLayOutControl* NewLayOutControl();
};
