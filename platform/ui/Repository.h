#pragma once

#include "platform/ui/Editors.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <memory>
#include <optional>

// Settings of a text editor, shared by the editors that take it.
class TcxEditRepositoryTextItem : public TcxEditRepositoryItem
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryTextItem(QObject* owner) : TcxEditRepositoryItem(owner) {}
    bool ReadOnly = false; // Properties.ReadOnly
};

enum TcxCheckBoxNullValueShowingStyle
{
    nssUnchecked,
    nssInactive,
    nssGrayedChecked
};

// Settings of a check box editor: the values it stores checked and unchecked.
class TcxEditRepositoryCheckBoxItem : public TcxEditRepositoryItem
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryCheckBoxItem(QObject* owner) : TcxEditRepositoryItem(owner) {}
    Qt::Alignment Alignment = Qt::AlignHCenter;
    int ClearKey = 0;
    TcxCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;
};

// A cell or content style: each property is set or left to the view.
struct TcxStyle
{
    std::optional<QColor> Color;
    std::optional<QColor> TextColor;
    std::optional<QFont> Font;
};

// The styles of a tree list's parts, owned by the sheet.
class TcxTreeListStyleSheet
{
public:
    enum TSlot
    {
        Content,
        Background,
        Inactive,
        Selection,
        BandBackground,
        BandHeader,
        ColumnHeader,
        ContentEven,
        ContentOdd,
        Footer,
        IncSearch,
        Indicator,
        Preview,
        Navigator,
        NavigatorInfoPanel,
        BandContent,
        HotTrack,
    };
    // The style of a slot; none for a slot the sheet leaves empty.
    const TcxStyle* Style(TSlot slot) const;
    TcxStyle& Assign(TSlot slot); // makes the slot's style
    int Count() const { return int(FStyles.size()); }

private:
    QMap<TSlot, std::shared_ptr<TcxStyle>> FStyles;
};

// How date and time editors show their values.
class TcxFormatController
{
public:
    // Take the program-wide date and time formats.
    bool UseDelphiDateTimeFormats = false;
    // The date and time patterns for Qt's editors.
    QString DateFormat() const;
    QString TimeFormat() const;
};
TcxFormatController& cxFormatController();

// A program-wide format pattern (yyyy/mm/dd, hh:nn:ss ...) as a Qt date-time
// pattern, with the separators put in.
QString ToQtDateTimeFormat(const QString& pattern);
