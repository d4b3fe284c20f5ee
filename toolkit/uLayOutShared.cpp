/*
 * Holds the toolkit's shared looks, styles and editor items as globals, and creates and frees
 * them. ToolkitStartup, guarded by evWebLookAndFeel, fixes the date and time formats and the
 * latest allowed date, then builds the look-and-feel controller, the group and item looks, the
 * read-only text item and style, and the tree-list style sheet. Dialog16LookAndFeel and
 * BcdCheckBoxItem create theirs on first use. ToolkitShutdown deletes those objects and nulls
 * their pointers, so a later startup builds them again.
 */
#include "toolkit/uLayOutShared.h"

#include "platform/print/Fonts.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LayoutLookAndFeel.h"
#include "platform/ui/Repository.h"

#include <QGuiApplication>
#include <QPalette>

// Zero until ToolkitStartup sets it to the last day of 2099.
TDateTime evMaxDate = 0;
TcxLookAndFeelController* evLookAndFeelController = nullptr;
TdxLayoutWebLookAndFeel* evWebLookAndFeel = nullptr;
TdxLayoutCxLookAndFeel* evItemLookAndFeel = nullptr;
TdxLayoutCxLookAndFeel* evDialog16ItemLookAndFeel = nullptr;
TdxLayoutWebLookAndFeel* evDialog16LookAndFeel = nullptr;
TdxCustomLayoutLookAndFeel* evLayoutLookAndFeel = nullptr;
TcxEditRepositoryTextItem* evReadOnlyTextItem = nullptr;
TcxStyle* evReadOnlyStyle = nullptr;
TcxTreeListStyleSheet* evTreeListStyleSheet = nullptr;
TcxEditRepositoryCheckBoxItem* evBcdCheckBoxItem = nullptr;
bool evXlsNativeFormat = false;
bool evNoBcdCheckBox = false;

namespace {

const QString& KaiFont()
{
    // A function-local static, built on the first call and kept.
    static const QString name = QString::fromUtf16(u"標楷體");
    return name;
}

QFont Kai(int points, bool bold)
{
    QFont font(KaiFont(), points);
    font.setBold(bold);
    return font;
}

template <class T> void FreeAndNil(T*& object)
{
    // The global is nulled before the delete, so a destructor that reads it already sees null.
    T* doomed = object;
    object = nullptr;
    delete doomed;
}

// The settings shared by the standard and large item looks.
TdxLayoutCxLookAndFeel* NewItemLookAndFeel(int groupPoints, int itemPoints)
{
    // Startup calls this with 12/12 for the standard look and 14/16 for the dialog look. Group
    // captions are bold and item captions are not.
    auto* look = new TdxLayoutCxLookAndFeel;
    look->LookAndFeelKind = lfOffice11;
    look->GroupOptions.CaptionOptions.Font = Kai(groupPoints, true);
    look->GroupOptions.CaptionOptions.UseDefaultFont = false;
    look->ItemOptions.CaptionOptions.Font = Kai(itemPoints, false);
    look->ItemOptions.CaptionOptions.UseDefaultFont = false;
    TdxLayoutOffsets& offsets = look->Offsets;
    offsets.ControlOffsetHorz = 1;
    offsets.ControlOffsetVert = 1;
    offsets.ItemOffset = 1;
    offsets.ItemsAreaOffsetHorz = 0;
    offsets.ItemsAreaOffsetVert = 0;
    offsets.RootItemsAreaOffsetHorz = 2;
    offsets.RootItemsAreaOffsetVert = 1;
    return look;
}

// The group look of both sizes; only the caption sizes differ.
TdxLayoutWebLookAndFeel* NewGroupLookAndFeel(int groupPoints, int itemPoints)
{
    // Builds both fonts from KaiFont, bold for groups and regular for items, and passes them to
    // NewWebLookAndFeel.
    return NewWebLookAndFeel(Kai(groupPoints, true), Kai(itemPoints, false));
}

TcxTreeListStyleSheet* NewTreeListStyleSheet()
{
    using S = TcxTreeListStyleSheet;
    const QColor light(217, 234, 247), back(164, 196, 235), dark(49, 106, 197);
    const struct
    {
        S::TSlot slot;
        QColor color;
        QColor text; // invalid: left unset
        int points;  // 0: no font
        bool bold;
    } rows[] = {
        {S::Content, light, clBlack, 0, false},
        {S::Background, back, {}, 0, false},
        {S::Inactive, back, {}, 0, false},
        {S::Selection, dark, clWhite, 0, false},
        {S::BandBackground, back, {}, 0, false},
        {S::BandHeader, dark, clWhite, 12, true},
        {S::ColumnHeader, dark, clBlack, 12, false},
        {S::ContentEven, QColor(228, 241, 250), clBlack, 0, false},
        {S::ContentOdd, QColor(192, 220, 241), clBlack, 0, false},
        {S::Footer, dark, clWhite, 12, true},
        {S::IncSearch, QColor(254, 213, 71), clBlack, 0, false},
        {S::Indicator, back, {}, 0, false},
        {S::Preview, light, clBlue, 12, false},
    };
    auto* sheet = new TcxTreeListStyleSheet;
    // Each row sets one slot of the sheet: the background colour always, the text colour only when
    // it is valid, and the font only when points is non-zero.
    for (const auto& row : rows) {
        TcxStyle& style = sheet->Assign(row.slot);
        style.Color = row.color;
        if (row.text.isValid())
            style.TextColor = row.text;
        if (row.points)
            style.Font = Kai(row.points, row.bold);
    }
    return sheet;
}

QColor InfoBackground()
{
    // Without a QGuiApplication there is no palette, so a fixed colour is used.
    return qGuiApp ? QGuiApplication::palette().color(QPalette::ToolTipBase) : QColor(255, 255, 225);
}

} // namespace

TdxLayoutWebLookAndFeel* NewWebLookAndFeel(const QFont& groupFont, const QFont& itemFont)
{
    // The caller owns the result, and the fonts are used exactly as given.
    auto* look = new TdxLayoutWebLookAndFeel;
    look->GroupOptions.CaptionOptions.Font = groupFont;
    look->GroupOptions.CaptionOptions.Color = clMoneyGreen;
    look->GroupOptions.CaptionOptions.UseDefaultFont = false;
    look->GroupOptions.Color = clCream;
    look->GroupOptions.OffsetItems = false;
    look->ItemOptions.CaptionOptions.Font = itemFont;
    look->ItemOptions.ControlBorderColor = clBlue;
    look->ItemOptions.CaptionOptions.UseDefaultFont = false;
    look->ItemOptions.CaptionOptions.TextColor = clDefault;
    TdxLayoutOffsets& offsets = look->Offsets;
    offsets.ControlOffsetHorz = 1;
    offsets.ControlOffsetVert = 1;
    offsets.ItemOffset = 1;
    offsets.RootItemsAreaOffsetHorz = 2;
    offsets.RootItemsAreaOffsetVert = 1;
    return look;
}

void ToolkitStartup()
{
    // A second call does nothing while the looks exist.
    if (evWebLookAndFeel)
        return;
    RegisterFontSubstitutions();

    TFormatSettings& formats = FormatSettings();
    // The formats are fixed before evMaxDate is parsed. The date text is built with the current
    // separator, so StrToDate reads it whatever that separator is.
    formats.LongDateFormat = formats.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    formats.LongTimeFormat = formats.ShortTimeFormat = QStringLiteral("hh:nn:ss");
    cxFormatController().UseDelphiDateTimeFormats = true;
    evMaxDate = StrToDate(QStringLiteral("2099") + formats.DateSeparator + QStringLiteral("12") +
                          formats.DateSeparator + QStringLiteral("31"));

    evLookAndFeelController = new TcxLookAndFeelController;
    evLookAndFeelController->Kind = lfOffice11;
    evWebLookAndFeel = NewGroupLookAndFeel(12, 12);
    evItemLookAndFeel = NewItemLookAndFeel(12, 12);
    evDialog16ItemLookAndFeel = NewItemLookAndFeel(14, 16);
    // The read-only item and style have no owner; ToolkitShutdown frees them.
    evReadOnlyTextItem = new TcxEditRepositoryTextItem(nullptr);
    evReadOnlyTextItem->ReadOnly = true;
    evReadOnlyStyle = new TcxStyle;
    evReadOnlyStyle->Color = InfoBackground();
    evTreeListStyleSheet = NewTreeListStyleSheet();
}

void ToolkitShutdown()
{
    // The xls flag is reset here, while evNoBcdCheckBox keeps its value.
    evXlsNativeFormat = false;
    FreeAndNil(evTreeListStyleSheet);
    FreeAndNil(evDialog16LookAndFeel);
    FreeAndNil(evLookAndFeelController);
    FreeAndNil(evReadOnlyTextItem);
    FreeAndNil(evWebLookAndFeel);
    FreeAndNil(evItemLookAndFeel);
    FreeAndNil(evDialog16ItemLookAndFeel);
    FreeAndNil(evReadOnlyStyle);
    FreeAndNil(evBcdCheckBoxItem);
}

TdxLayoutWebLookAndFeel* Dialog16LookAndFeel()
{
    // Built on first use with the larger fonts; ToolkitShutdown frees it whether or not it was
    // ever made.
    if (!evDialog16LookAndFeel)
        evDialog16LookAndFeel = NewGroupLookAndFeel(14, 16);
    return evDialog16LookAndFeel;
}

TcxEditRepositoryCheckBoxItem* BcdCheckBoxItem()
{
    if (!evBcdCheckBoxItem) {
        // One item shared by every BCD check-box column: checked is 1, unchecked is 0, Delete
        // clears, and null shows unchecked.
        evBcdCheckBoxItem = new TcxEditRepositoryCheckBoxItem(nullptr);
        evBcdCheckBoxItem->Alignment = Qt::AlignLeft;
        evBcdCheckBoxItem->ClearKey = VK_DELETE;
        evBcdCheckBoxItem->NullStyle = nssUnchecked;
        evBcdCheckBoxItem->ValueChecked = 1;
        evBcdCheckBoxItem->ValueUnchecked = 0;
    }
    return evBcdCheckBoxItem;
}
