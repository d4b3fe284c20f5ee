#pragma once

#include "platform/rtl/OleDate.h"

class TcxLookAndFeelController;
class TdxCustomLayoutLookAndFeel;
class TdxLayoutWebLookAndFeel;
class TdxLayoutCxLookAndFeel;
class TcxEditRepositoryTextItem;
class TcxEditRepositoryCheckBoxItem;
struct TcxStyle;
class TcxTreeListStyleSheet;

// The toolkit's shared objects: one each for the whole program, made by
// ToolkitStartup (the last two on first use) and freed by ToolkitShutdown.
// Windows and controls refer to them and never own them.
extern TDateTime evMaxDate; // 2099/12/31, the latest date date editors accept
extern TcxLookAndFeelController* evLookAndFeelController;
extern TdxLayoutWebLookAndFeel* evWebLookAndFeel;         // groups, standard size
extern TdxLayoutCxLookAndFeel* evItemLookAndFeel;         // items, standard size
extern TdxLayoutCxLookAndFeel* evDialog16ItemLookAndFeel; // items, large size
extern TdxLayoutWebLookAndFeel* evDialog16LookAndFeel;    // groups, large size; see Dialog16Layout
extern TdxCustomLayoutLookAndFeel* evLayoutLookAndFeel;   // taken by new layout controls when set
extern TcxEditRepositoryTextItem* evReadOnlyTextItem;
extern TcxStyle* evReadOnlyStyle; // read-only grid columns
extern TcxTreeListStyleSheet* evTreeListStyleSheet;
extern TcxEditRepositoryCheckBoxItem* evBcdCheckBoxItem; // see BcdCheckBoxItem
extern bool evXlsNativeFormat;                           // the sheet export's native-format switch
extern bool evNoBcdCheckBox;                             // true: one-digit decimals never show as check boxes

// Start-up step of the toolkit module: run once from the program's main block
// before any window (after the application object exists). Registers the font
// substitutions, sets the program-wide date and time formats and makes the
// shared objects. A second call does nothing.
void ToolkitStartup();
// Shutdown step: frees the shared objects (in the reverse dependency order)
// and clears their references. Does nothing before start-up.
void ToolkitShutdown();

// Runs the start-up step for its lifetime.
class TToolkitModule
{
public:
    TToolkitModule() { ToolkitStartup(); }
    ~TToolkitModule() { ToolkitShutdown(); }
    TToolkitModule(const TToolkitModule&) = delete;
    TToolkitModule& operator=(const TToolkitModule&) = delete;
};

// A group look of the toolkit's colours, borders and offsets with the caption
// fonts given; the caller owns it. The shared looks are made with it, and so
// are windows that need other caption sizes.
TdxLayoutWebLookAndFeel* NewWebLookAndFeel(const QFont& groupFont, const QFont& itemFont);

// The large-layout look for groups, made on first use (see Dialog16Layout).
TdxLayoutWebLookAndFeel* Dialog16LookAndFeel();
// The check-box item of one-digit decimal fields, made on first use.
TcxEditRepositoryCheckBoxItem* BcdCheckBoxItem();
