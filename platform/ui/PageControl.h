#pragma once

#include "platform/ui/UiTypes.h"

#include <QTabWidget>

class TcxTabSheet;

// Which tabs show a close button.
enum TcxPCButtonMode
{
    cbmNone,
    cbmActiveTab,
    cbmEveryTab
};

// Tabs over pages; a tab's close button frees its sheet.
class TcxPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TcxPageControl(QWidget* owner);

    TcxPCButtonMode CloseButtonMode() const { return FCloseButtonMode; }
    void SetCloseButtonMode(TcxPCButtonMode value);

    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }
    int PageCount() const { return count(); }
    TcxTabSheet* Pages(int index) const;
    // Whether tab `index` shows its close button now.
    bool TabShowsCloseButton(int index) const;

    TNotifyEvent OnChange;

protected:
    // Runs after the active page changed: fires OnChange.
    virtual void Change();

private:
    void ApplyCloseButtons();
    TcxPCButtonMode FCloseButtonMode = cbmNone;
};

// One page of a page control, captioned by its tab.
class TcxTabSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TcxTabSheet(QWidget* owner);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    TcxPageControl* PageControl() const { return FPageControl; }
    // Puts the sheet on `control` as its last tab.
    void SetPageControl(TcxPageControl* control);

private:
    QString FCaption;
    TcxPageControl* FPageControl = nullptr;
};
