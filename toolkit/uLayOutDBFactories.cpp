// The data-bound editor factories of TevLayoutGroup: each binds its editor to
// one field in the data source of the layout control that holds the group,
// takes the field's label as caption and its display width as size.

#include "platform/data/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutLookAndFeel.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutDBEditors.h"
#include "toolkit/uLayOutShared.h"

// Any other field type, or a null field, gives false because the cast then yields null.
bool IsBcdCheckBoxField(const TField* field)
{
    const auto* decimal = dynamic_cast<const TFMTBCDField*>(field);
    return decimal && decimal->Precision() == 1 && decimal->Size() == 0;
}

void TevDBTimeEdit::SetTimeFormat(TcxTimeEditTimeFormat value)
{
    FTimeFormat = value;
    // The program-wide format is split at the time separator in quotes. For example, with ':' as
    // the separator, HH':'mm':'ss splits into three parts, and tfHourMin keeps HH':'mm.
    const QString full = cxFormatController().TimeFormat();
    const QString sep = QStringLiteral("'%1'").arg(FormatSettings().TimeSeparator);
    QStringList parts = full.split(sep);
    // A format that does not split into exactly three parts falls back to hours, minutes and
    // seconds. This way the cut below always has the parts it takes.
    if (parts.size() != 3)
        parts = {QStringLiteral("HH"), QStringLiteral("mm"), QStringLiteral("ss")};
    // tfHour keeps only the first part.
    setDisplayFormat(parts.mid(0, value == tfHourMinSec ? 3 : value == tfHourMin ? 2 : 1).join(sep));
}

namespace {

// The data source of the layout control that holds the group; a group in any
// other layout control is an invalid cast.
TDataSource* DataSourceOf(const TevLayoutGroup* group)
{
    auto* control = qobject_cast<TevLayOutControl*>(group->Container());
    if (!control)
        throw EInvalidCast(QStringLiteral("Invalid class typecast: the group's layout control is not a toolkit one"));
    // The value is returned as the caller set it, null included, with no check here.
    return control->DataSource;
}

// Binds a made editor to the field, once.
template <class T> T* Bound(T* editor, const TevLayoutGroup* group, const TField* oCol)
{
    // The source is fixed when the editor is made, and a later change to the control's DataSource
    // does not rebind it. If the group is not in a TevLayOutControl, the throw comes before any
    // binding.
    editor->DataBinding().SetDataSource(DataSourceOf(group));
    editor->DataBinding().SetDataField(oCol->FieldName());
    return editor;
}

QFont UnderlinedKai(int points)
{
    // An underlined font of the given point size, looked up by family name.
    QFont font(QString::fromUtf16(u"標楷體"), points);
    font.setUnderline(true);
    return font;
}

QColor GroupFill()
{
    // Without the web look and feel, an invalid QColor is returned.
    return evWebLookAndFeel ? evWebLookAndFeel->GroupOptions.Color : QColor();
}

// A plain text editor is 8 pixels a character plus 6, one with a button 8 a
// character plus 26.
int PlainWidth(int n)
{
    // For example, a display width of 10 gives 86 pixels here and 106 in ButtonedWidth.
    return 8 * n + 6;
}

int ButtonedWidth(int n)
{
    return 8 * n + 26;
}

} // namespace

TevDBLabel* TevLayoutGroup::NewDBLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                       bool ShowCaption)
{
    auto* label = new TevDBLabel(Widget());
    Bound(label, this, oCol);
    label->SetAutoSize(false);
    label->SetColor(GroupFill());
    label->SetEdges(false);
    SetHeight(label, EditHeight());
    // One character wider than the field's display width, measured by the group's TextWidth.
    SetWidth(label, TextWidth(oCol->DisplayWidth() + 1));
    // Word wrap is set only when the label fills the item both ways.
    if (aVert == avClient && aHorz == ahClient)
        label->SetWordWrap(true);
    // Without ShowCaption the item gets an empty caption.
    return Place(label, aVert, aHorz, ShowCaption ? oCol->DisplayLabel() : QString());
}

TevDBTextEdit* TevLayoutGroup::NewDBStaticText(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                               bool aShowCaption)
{
    auto* text = new TevDBTextEdit(Widget());
    text->SetTabStop(false);
    text->SetColor(GroupFill());
    Bound(text, this, oCol);
    text->SetReadOnly(true);
    text->SetEdges(false);
    const int w = oCol->DisplayWidth();
    if (IsLargeLayout()) {
        // In the large layout the width is 11 pixels a character plus 6, the height is 26 and the
        // font is 16 points. A display width of 10 gives 116 pixels here, against 86 in the normal
        // layout.
        SetWidth(text, 11 * w + 6);
        SetHeight(text, 26);
        text->setFont(UnderlinedKai(16));
    } else {
        SetWidth(text, PlainWidth(w));
        text->setFont(UnderlinedKai(12));
    }
    Place(text, aVert, aHorz, oCol->DisplayLabel());
    // The caption is hidden after Place, so the item still carries the field's label.
    if (!aShowCaption)
        text->LayoutItem->SetShowCaption(false);
    return text;
}

TevDBMemoEdit* TevLayoutGroup::NewDBStaticMemo(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                               bool aIsAutoExpand, bool aIsExpanded)
{
    auto* memo = new TevDBMemoEdit(Widget());
    memo->SetTabStop(false);
    memo->SetParentColor(true);
    Bound(memo, this, oCol);
    memo->SetReadOnly(true);
    memo->SetEdges(false);
    SetWidth(memo, ButtonedWidth(oCol->DisplayWidth()));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A read-only text block under the field's label, which the user may fold.
    TevLayoutGroup* g = NewSubGroup(aVert, aHorz, oCol->DisplayLabel(), false);
    g->Place(memo, aVert, aHorz, QString());
    // The fold button appears only with aIsAutoExpand, and aIsExpanded is ignored without it.
    if (aIsAutoExpand) {
        g->SetShowExpandButton(true);
        g->SetExpanded(aIsExpanded);
    }
    return memo;
}

TevDBTextEdit* TevLayoutGroup::NewDBTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* edit = Bound(new TevDBTextEdit(Widget()), this, oCol);
    if (IsLargeLayout()) {
        // This uses the same large-layout size as NewDBStaticText, but keeps the editor's own
        // font.
        SetWidth(edit, 11 * oCol->DisplayWidth() + 6);
        SetHeight(edit, 26);
    } else {
        SetWidth(edit, PlainWidth(oCol->DisplayWidth()));
    }
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}

TevDBTextEdit* TevLayoutGroup::NewDBUpperCaseTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    // Binding, size and placement all come from NewDBTextEdit; only the character case is added.
    TevDBTextEdit* edit = NewDBTextEdit(aVert, aHorz, oCol);
    edit->SetCharCase(ecUpperCase);
    return edit;
}

TevDBMaskEdit* TevLayoutGroup::NewDBMasktEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* edit = Bound(new TevDBMaskEdit(Widget()), this, oCol);
    if (IsLargeLayout()) {
        SetWidth(edit, 11 * oCol->DisplayWidth() + 6);
        SetHeight(edit, 26);
    } else {
        SetWidth(edit, PlainWidth(oCol->DisplayWidth()));
    }
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}

TevDBMemoEdit* TevLayoutGroup::NewDBMemoEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                             bool aShowCaption)
{
    auto* memo = Bound(new TevDBMemoEdit(Widget()), this, oCol);
    SetWidth(memo, PlainWidth(oCol->DisplayWidth()));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With a caption the label is the title of a sub-group the memo fills.
    if (aShowCaption)
        return NewSubGroup(aVert, aHorz, oCol->DisplayLabel(), false)->Place(memo, avClient, ahClient, QString());
    return Place(memo, aVert, aHorz, QString());
}

TevDBSpinEdit* TevLayoutGroup::NewDBSpinEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* spin = Bound(new TevDBSpinEdit(Widget()), this, oCol);
    SetWidth(spin, ButtonedWidth(oCol->DisplayWidth()));
    return Place(spin, aVert, aHorz, oCol->DisplayLabel());
}

namespace {

template <class T> T* SetUpDateEdit(T* edit, bool large)
{
    edit->SetMinDate(1); // 1899/12/31
    edit->SetMaxDate(evMaxDate);
    edit->SetShowTime(false);
    // Dates are 136 pixels wide in the large layout and 106 otherwise, whatever the field's
    // display width.
    SetWidth(edit, large ? 136 : 106);
    return edit;
}

} // namespace

TevDBDateEdit* TevLayoutGroup::NewDBDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                             TSQLTimeStampField* oCol)
{
    // Both overloads do the same setup; the field type only selects the overload.
    auto* edit = SetUpDateEdit(Bound(new TevDBDateEdit(Widget()), this, oCol), IsLargeLayout());
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}

TevDBDateEdit* TevLayoutGroup::NewDBDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TDateTimeField* oCol)
{
    auto* edit = SetUpDateEdit(Bound(new TevDBDateEdit(Widget()), this, oCol), IsLargeLayout());
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}

TevDBDateTimeEdit* TevLayoutGroup::NewDBDateTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                                     TcxTimeEditTimeFormat aTimeFormat)
{
    auto* edit = Bound(new TevDBDateTimeEdit(Widget()), this, oCol);
    edit->SetMinDate(1);
    edit->SetMaxDate(evMaxDate);
    // The width is 17 characters for tfHourMin and 20 for any other format, enough to hold both
    // date and time.
    SetWidth(edit, TextWidth(aTimeFormat == tfHourMin ? 17 : 20));
    SetHeight(edit, EditHeight());
    edit->SetKind(ckDateTime);
    edit->SetShowTime(true);
    edit->SetDateButtons(btnClear | btnToday);
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}

TevDBTimeEdit* TevLayoutGroup::NewDBTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                             TcxTimeEditTimeFormat aTimeFormat, bool ShowCaption)
{
    // A time stamp's own display format would show the date in a time editor.
    if (auto* stamp = dynamic_cast<TSQLTimeStampField*>(oCol); stamp && !stamp->DisplayFormat().isEmpty())
        stamp->SetDisplayFormat(QString());
    auto* edit = Bound(new TevDBTimeEdit(Widget()), this, oCol);
    // The width is 5 characters for tfHourMin and 8 for the others, tfHour included.
    SetWidth(edit, TextWidth(aTimeFormat == tfHourMin ? 5 : 8));
    SetHeight(edit, EditHeight());
    edit->SetTimeFormat(aTimeFormat);
    return Place(edit, aVert, aHorz, ShowCaption ? oCol->DisplayLabel() : QString());
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* combo = Bound(new TevDBComboBox(Widget()), this, oCol);
    // Backspace clears the value.
    combo->Properties()->SetClearKey(VK_BACK);
    SetWidth(combo, ButtonedWidth(oCol->DisplayWidth()));
    return Place(combo, aVert, aHorz, oCol->DisplayLabel());
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                             const QStringList& aArr, bool AllowClear)
{
    TevDBComboBox* combo = NewDBComboBox(aVert, aHorz, oCol);
    // The plain combo is built first, and then its repository item is set from the given strings.
    combo->SetRepositoryItem(NewComboRepositoryItem(this, aArr, AllowClear));
    return combo;
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol,
                                             const QString& cItem)
{
    TevDBComboBox* combo = NewDBComboBox(aVert, aHorz, oCol);
    combo->SetRepositoryItem(NewComboRepositoryItem(combo, cItem, false));
    return combo;
}

TevDBCheckBox* TevLayoutGroup::NewDBCheckBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* box = Bound(new TevDBCheckBox(Widget()), this, oCol);
    box->Transparent = true;
    // The check box shows the label as its own text, so the layout item stays uncaptioned. The
    // width is 16 pixels a label character plus 26, so a 4-character label gives 90.
    box->setText(oCol->DisplayLabel());
    box->Properties().Alignment = Qt::AlignHCenter;
    SetWidth(box, 16 * int(oCol->DisplayLabel().size()) + 26);
    Place(box, aVert, aHorz, QString());
    // A one-digit decimal flag field gets the BCD check box item unless evNoBcdCheckBox is set.
    if (!evNoBcdCheckBox && IsBcdCheckBoxField(oCol))
        box->SetRepositoryItem(BcdCheckBoxItem());
    return box;
}

TevDBCheckComboBox* TevLayoutGroup::NewDBCheckComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* combo = Bound(new TevDBCheckComboBox(Widget()), this, oCol);
    // No width is set, so the editor keeps its default size.
    return Place(combo, aVert, aHorz, oCol->DisplayLabel());
}

TevDBCheckListBox* TevLayoutGroup::NewDBCheckListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* list = Bound(new TevDBCheckListBox(Widget()), this, oCol);
    SetWidth(list, ButtonedWidth(oCol->DisplayWidth()));
    return Place(list, aVert, aHorz, oCol->DisplayLabel());
}

TevDBLookupComboBox* TevLayoutGroup::NewDBLookupComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                         TField* oCol, TField* oColName)
{
    auto* combo = Bound(new TevDBLookupComboBox(Widget()), this, oCol);
    combo->Properties()->ClearKey = VK_BACK;
    combo->Properties()->DropDownListStyle = lsFixedList;
    // The width comes from the field's Size, not its display width; a size of 6 gives 74 pixels.
    SetWidth(combo, ButtonedWidth(oCol->Size()));
    Place(combo, aVert, aHorz, oCol->DisplayLabel());
    // The name beside the code, read-only, its caption hidden.
    if (oColName)
        NewDBStaticText(aVert, aHorz, oColName, false);
    return combo;
}

TevDBLookupComboBox* TevLayoutGroup::NewDBLookups(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol1,
                                                  TField* oCol2, TcxEditRepositoryLookupComboBoxItem* erLookup)
{
    // The combo is made with no name field. Its item is then captioned with oCol2's label, and
    // oCol2 is shown after it as an uncaptioned label.
    TevDBLookupComboBox* box = NewDBLookupComboBox(aVert, aHorz, oCol1, nullptr);
    box->LayoutItem->SetCaption(oCol2->DisplayLabel());
    box->SetRepositoryItem(erLookup);
    NewDBLabel(aVert, aHorz, oCol2, false);
    return box;
}

TevDBImage* TevLayoutGroup::NewDBImage(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    // The image gets neither a caption nor a size.
    return Place(Bound(new TevDBImage(Widget()), this, oCol), aVert, aHorz, QString());
}

TevDBImageComboBox* TevLayoutGroup::NewDBImageComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* combo = Bound(new TevDBImageComboBox(Widget()), this, oCol);
    SetWidth(combo, ButtonedWidth(oCol->DisplayWidth()));
    return Place(combo, aVert, aHorz, oCol->DisplayLabel());
}

TevDBButtonEdit* TevLayoutGroup::NewDBButtonEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, TField* oCol)
{
    auto* edit = Bound(new TevDBButtonEdit(Widget()), this, oCol);
    SetWidth(edit, ButtonedWidth(oCol->DisplayWidth()));
    return Place(edit, aVert, aHorz, oCol->DisplayLabel());
}
