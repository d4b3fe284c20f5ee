// The editor factories of TevLayoutGroup: each makes its control with the
// toolkit's sizes, colours and behaviour and places it under a new item.

#include "platform/rtl/AnsiText.h"
#include "platform/ui/ControlPlacement.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutEditors.h"

namespace {

// A plain text editor is 8 pixels a character plus 6.
int PlainWidth(int n)
{
    // For example, 10 characters give 86 pixels.
    return 8 * n + 6;
}

// An editor with a button (combo, spin, button edit, lookup) 8 a character plus 26.
int ButtonedWidth(int n)
{
    // For example, 10 characters give 106 pixels, 20 more than a plain editor for the button.
    return 8 * n + 26;
}

} // namespace

TevLabel* TevLayoutGroup::NewLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                   int nWidth, int nHeight)
{
    auto* label = new TevLabel(Widget());
    // Sizes itself to its text only when neither a width nor client alignment sets the width.
    label->SetAutoSize(nWidth == 0 && aHorz != ahClient);
    if (nWidth > 0)
        SetWidth(label, PlainWidth(nWidth));
    if (nHeight != 0)
        SetHeight(label, nHeight);
    label->SetCaption(aCaption);
    label->SetTransparent(true);
    // The label has no caption item of its own: its text is the caption.
    return Place(label, aVert, aHorz, QString());
}

TevLabel* TevLayoutGroup::NewLabelBlue(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                       int nWidth, int nHeight)
{
    TevLabel* label = NewLabel(aVert, aHorz, aCaption, nWidth, nHeight);
    label->SetTextColor(clBlue);
    return label;
}

TevLabel* TevLayoutGroup::NewLabelRed(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                      int nWidth, int nHeight)
{
    TevLabel* label = NewLabel(aVert, aHorz, aCaption, nWidth, nHeight);
    label->SetTextColor(clRed);
    return label;
}

TevLabel* TevLayoutGroup::NewBorderLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth, int nHeight)
{
    auto* label = new TevLabel(Widget());
    label->SetAutoSize(false);
    if (nWidth > 0)
        SetWidth(label, nWidth);
    if (nHeight > 0)
        SetHeight(label, nHeight);
    label->SetCaption(aCaption);
    label->SetColor(clSkyBlue);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return Place(label, aVert, aHorz, QString());
}

QLabel* TevLayoutGroup::NewTempLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                     int nWidth, int nHeight)
{
    // A plain QLabel has no LayoutItem field, so it goes through NewControl instead of Place.
    auto* label = new QLabel(Widget());
    if (nWidth > 0)
        SetWidth(label, PlainWidth(nWidth));
    if (nHeight != 0)
        SetHeight(label, nHeight);
    label->setText(aCaption);
    NewControl(aVert, aHorz, label, QString());
    return label;
}

TevTextEdit* TevLayoutGroup::NewTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth)
{
    auto* edit = new TevTextEdit(Widget());
    if (nWidth > 0)
        SetWidth(edit, PlainWidth(nWidth));
    // A zero width leaves the editor at the size the layout gives it.
    return Place(edit, aVert, aHorz, aCaption);
}

TevTextEdit* TevLayoutGroup::NewUpperCaseTextEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                  const QString& aCaption, int nWidth)
{
    // Built by NewTextEdit, so width and placement match a plain text editor.
    TevTextEdit* edit = NewTextEdit(aVert, aHorz, aCaption, nWidth);
    edit->SetCharCase(ecUpperCase);
    return edit;
}

TevTextEdit* TevLayoutGroup::NewPasswordEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                             const QString& aCaption, int nWidth)
{
    TevTextEdit* edit = NewTextEdit(aVert, aHorz, aCaption, nWidth);
    edit->SetPassword(true);
    return edit;
}

TevMemoEdit* TevLayoutGroup::NewMemoEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption)
{
    // With a caption the memo fills a bordered sub-group that carries it.
    TevLayoutGroup* home = this;
    if (!aCaption.isEmpty()) {
        // The sub-group takes the caller's alignment and the caption, and the memo fills it in
        // both directions.
        home = NewSubGroup(aVert, aHorz, aCaption, false);
        aVert = avClient;
        aHorz = ahClient;
    }
    auto* memo = new TevMemoEdit(home->Widget());
    // The bar is always shown, so the text area does not change width as lines are added.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return home->Place(memo, aVert, aHorz, QString());
}

TevSpinEdit* TevLayoutGroup::NewSpinEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth)
{
    auto* spin = new TevSpinEdit(Widget());
    // Numbers are right-aligned like a calculator.
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (nWidth > 0)
        SetWidth(spin, ButtonedWidth(nWidth));
    return Place(spin, aVert, aHorz, aCaption);
}

TevDateEdit* TevLayoutGroup::NewDateEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption)
{
    auto* edit = new TevDateEdit(Widget());
    // A fixed width, whatever the date format.
    SetWidth(edit, 106);
    edit->SetMinDate(1); // 1899/12/31
    edit->SetMaxDate(evMaxDate);
    return Place(edit, aVert, aHorz, aCaption);
}

TevTimeEdit* TevLayoutGroup::NewTimeEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                         TcxTimeEditTimeFormat aTimeFormat)
{
    auto* edit = new TevTimeEdit(Widget());
    edit->SetTimeFormat(aTimeFormat);
    // Each part removed saves 24 pixels: 90 for hours, minutes and seconds, 66 for hours and
    // minutes, 42 otherwise.
    SetWidth(edit, aTimeFormat == tfHourMinSec ? 90 : aTimeFormat == tfHourMin ? 66 : 42);
    return Place(edit, aVert, aHorz, QString());
}

TevComboBox* TevLayoutGroup::NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth)
{
    auto* combo = new TevComboBox(Widget());
    if (nWidth > 0) {
        if (IsLargeLayout()) {
            // The large layout uses 11 pixels a character and a fixed height of 26: 10 characters
            // give 136 pixels instead of 106.
            SetWidth(combo, 11 * nWidth + 26);
            SetHeight(combo, 26);
        } else {
            SetWidth(combo, ButtonedWidth(nWidth));
        }
    }
    return Place(combo, aVert, aHorz, aCaption);
}

TevComboBox* TevLayoutGroup::NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth, const QStringList& aArr, bool AllowClear)
{
    TevComboBox* combo = NewComboBox(aVert, aHorz, aCaption, nWidth);
    // The item list is created with the combo box as owner and set up as a fixed list.
    combo->SetRepositoryItem(NewComboRepositoryItem(combo, aArr, AllowClear));
    return combo;
}

TevComboBox* TevLayoutGroup::NewComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int nWidth, const QString& cItem)
{
    TevComboBox* combo = NewComboBox(aVert, aHorz, aCaption, nWidth);
    // A comma text list never gets the clear key.
    combo->SetRepositoryItem(NewComboRepositoryItem(combo, cItem, false));
    return combo;
}

TevImageComboBox* TevLayoutGroup::NewImageComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                   const QString& aCaption, int nWidth)
{
    auto* combo = new TevImageComboBox(Widget());
    if (nWidth > 0)
        SetWidth(combo, ButtonedWidth(nWidth));
    return Place(combo, aVert, aHorz, aCaption);
}

TevLookupComboBox* TevLayoutGroup::NewLookupComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                     const QString& aCaption, int nWidth)
{
    auto* combo = new TevLookupComboBox(Widget());
    // The width is set even when nWidth is zero, which gives 26 pixels.
    SetWidth(combo, ButtonedWidth(nWidth));
    return Place(combo, aVert, aHorz, aCaption);
}

TevLookupLabel* TevLayoutGroup::NewLookupLabel(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                               TcxLookupComboBox* aEdit, int aIndex)
{
    // Read before the label exists: a column without a field leaves no stray label.
    const int width = 8 * aEdit->ActiveProperties()->ColumnField(aIndex)->DisplayWidth() + 6;
    auto* label = new TevLookupLabel(Widget());
    // The combo box owns the label: it goes when the combo box goes.
    connect(aEdit, &QObject::destroyed, label, &QObject::deleteLater);
    label->SetAutoSize(false);
    SetWidth(label, width);
    // The column index must be stored before the combo box is linked, since each change reads it.
    label->xIndex = aIndex;
    // Replaces any change handler the combo box already had.
    label->SetLookupComboBox(aEdit);
    label->SetTransparent(true);
    return Place(label, aVert, aHorz, QString());
}

TevCheckComboBox* TevLayoutGroup::NewCheckComboBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                   const QString& aCaption, TcxEditRepositoryCheckComboBox* aRepository)
{
    auto* combo = new TevCheckComboBox(Widget());
    if (aRepository) {
        combo->SetRepositoryItem(aRepository);
        // The width is computed only for a given list and a non-client alignment; otherwise the
        // layout sizes it.
        if (aHorz != ahClient) {
            qsizetype bytes = 0;
            for (const TcxCheckComboBoxItem& item : aRepository->Items)
                bytes += AnsiLength(item.Description);
            // 8 pixels per AnsiLength unit of all descriptions, 8 more per item, plus 16:
            // descriptions of lengths 3 and 2 give 40 + 16 + 16 = 72.
            SetWidth(combo, int(8 * bytes + 8 * aRepository->Items.size() + 16));
        }
    }
    return Place(combo, aVert, aHorz, aCaption);
}

TevCheckListBox* TevLayoutGroup::NewCheckListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz)
{
    return Place(new TevCheckListBox(Widget()), aVert, aHorz, QString());
}

TevCheckBox* TevLayoutGroup::NewCheckBox(const QString& aCaption, TdxLayoutAlignHorz aHorz, TdxLayoutAlignVert aVert)
{
    auto* box = new TevCheckBox(Widget());
    box->setText(aCaption);
    // Width follows AnsiLength of the caption, unlike the temp and key boxes, which count
    // characters.
    const int bytes = int(AnsiLength(aCaption));
    if (IsLargeLayout()) {
        SetWidth(box, 11 * bytes + 26);
        SetHeight(box, 26);
    } else {
        SetWidth(box, 8 * bytes + 26);
    }
    // Only the flag is set here; its use lies outside this code.
    box->Transparent = true;
    return Place(box, aVert, aHorz, QString());
}

TevTempCheckBox* TevLayoutGroup::NewTempCheckBox(const QString& aCaption, TdxLayoutAlignHorz aHorz)
{
    auto* box = new TevTempCheckBox(Widget());
    box->setText(aCaption);
    const int chars = int(aCaption.size());
    if (IsLargeLayout()) {
        // 22 or 16 pixels per character, twice the rate of the other check boxes.
        SetWidth(box, 22 * chars + 26);
        SetHeight(box, 26);
    } else {
        SetWidth(box, 16 * chars + 26);
    }
    // Always placed at the top of its row.
    return Place(box, avTop, aHorz, QString());
}

TevKeyCheckBox* TevLayoutGroup::NewKeyCheckBox(const QString& aKey, const QString& aCaption)
{
    auto* box = new TevKeyCheckBox(Widget());
    box->setText(aCaption);
    // Always the small layout's width and the top-left position, whatever the layout size.
    SetWidth(box, 16 * int(aCaption.size()) + 26);
    Place(box, avTop, ahLeft, QString());
    // Set after placing; the key plays no part in layout.
    box->Key = aKey;
    return box;
}

TevRadioGroup* TevLayoutGroup::NewRadioGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                             const QString& aCaption)
{
    auto* group = new TevRadioGroup(Widget());
    // The group's own title is the caption, so no caption item is added.
    group->setTitle(aCaption);
    return Place(group, aVert, aHorz, QString());
}

TevRadioButton* TevLayoutGroup::NewRadioButton(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                               const QString& aCaption)
{
    auto* button = new TevRadioButton(Widget());
    button->setText(aCaption);
    return Place(button, aVert, aHorz, QString());
}

TevImageEdit* TevLayoutGroup::NewImage(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                       int nWidth)
{
    auto* image = new TevImageEdit(Widget());
    if (nWidth > 0)
        SetWidth(image, nWidth);
    // LayoutItem is used only after Place has run, so the caption is attached after it and sits
    // above the image.
    Place(image, aVert, aHorz, QString());
    if (!aCaption.isEmpty())
        image->LayoutItem->CaptionLayout(aCaption, clTop);
    return image;
}

TevButtonEdit* TevLayoutGroup::NewButtonEdit(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                             const QString& aCaption, int nWidth)
{
    auto* edit = new TevButtonEdit(Widget());
    if (nWidth > 0)
        SetWidth(edit, ButtonedWidth(nWidth));
    return Place(edit, aVert, aHorz, aCaption);
}

TevListBox* TevLayoutGroup::NewListBox(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz)
{
    return Place(new TevListBox(Widget()), aVert, aHorz, QString());
}

TevListView* TevLayoutGroup::NewListView(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                         int)
{
    auto* view = new TevListView(Widget());
    // A fixed 500 by 200 pixels.
    SetHeight(view, 200);
    SetWidth(view, 500);
    return Place(view, aVert, aHorz, aCaption);
}

TevHyperLink* TevLayoutGroup::NewHyperLink(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                           int nWidth)
{
    auto* link = new TevHyperLink(Widget());
    // Without a width the link sizes itself to its text.
    if (nWidth <= 0)
        link->AutoSize = true;
    else
        SetWidth(link, nWidth);
    link->Color = clCream;
    link->SingleClick = true;
    link->Transparent = true;
    // Called after Color, Transparent and AutoSize are set, since SetCaption reads them to paint
    // and size the link.
    link->SetCaption(aCaption);
    link->ReadOnly = true;
    return Place(link, aVert, aHorz, QString());
}

TevProgressBar* TevLayoutGroup::NewProgressBar(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz)
{
    return Place(new TevProgressBar(Widget()), aVert, aHorz, QString());
}

TevPageControl* TevLayoutGroup::NewPageControl(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz)
{
    // Made on Container() rather than Widget(), and placed through NewControl.
    auto* pages = new TevPageControl(Container());
    NewControl(aVert, aHorz, pages, QString());
    return pages;
}
