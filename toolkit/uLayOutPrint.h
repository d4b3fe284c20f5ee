#pragma once

// The toolkit's print action and the print and save steps its views share.

#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutGrid.h"

#include <QPointer>
#include <functional>

#include "platform/print/TablePrinter.h"

class QPrinter;
class QWidget;

// The print styles and the print action are the grid's.
inline bool Has(TevPrintStyles styles, TevPrintStyle style)
{
    return styles.Contains(style);
}

// BeginUpdate now, EndUpdate on every path.
template <typename TView> class TUpdateGuard
{
public:
    explicit TUpdateGuard(TView& view) : FView(view) { FView.BeginUpdate(); }
    ~TUpdateGuard() { FView.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TView& FView;
};

// The print and save actions every view makes, owned by the view: execute
// runs the view's handler, the idle update its ActionUpdate; both do nothing
// once the view is gone (an action can outlive it in a caller's hands).
template <class TView> void BindViewAction(TAction& action, TView* view, void (TView::*execute)(QObject*))
{
    const QPointer<TView> guard(view);
    action.OnExecute = [guard, execute](QObject* sender) {
        if (guard)
            (guard.data()->*execute)(sender);
    };
    action.OnUpdate = [guard](QObject* sender) {
        if (guard)
            guard->ActionUpdate(sender);
    };
}

template <class TView> TevPrintAction* NewViewPrintAction(TView* view, int aDMPaper, TevPrintStyles aStyles)
{
    auto* action = new TevPrintAction(view);
    action->PaperSize = aDMPaper;
    action->PrintStyles = aStyles;
    action->SetCaption(QStringLiteral("印表預覽"));
    BindViewAction(*action, view, &TView::PrintExecute);
    return action;
}

template <class TView> TevAction* NewViewSaveXlsAction(TView* view)
{
    auto* action = new TevAction(view);
    action->SetCaption(QStringLiteral("存檔(xls)"));
    BindViewAction(*action, view, &TView::SaveXlsExecute);
    return action;
}

// A print run of a view: the printer set up from paper and styles, then
// paint draws on it. Preview shows it modally; a test or a tool gives a
// printer of its own (a PDF file) instead.
struct TevPrintJob
{
    int PaperSize = 9;
    TevPrintStyles PrintStyles;
    std::function<TPrintResult(QPrinter&)> Paint;

    void Preview() const;
    TPrintResult PrintTo(QPrinter& printer) const;
    // Prints to a PDF file that appears only when complete and answers what
    // it had to cut (marked on the pages); raises Exception naming the path
    // when it cannot be written.
    TPrintResult PrintToPdf(const QString& path) const;
};

// The save dialog of the views' xls actions (no owner): default suffix xls,
// filter "xls files (*.xls)". Answers the chosen file with its extension
// made ".xls", or empty when the operator cancels.
QString AskXlsFileName();
// The file name with its extension made ".xls" (report.txt -> report.xls).
QString WithXlsExtension(const QString& fileName);
