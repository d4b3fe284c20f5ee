/*
 * Records a control's set width, set height and docking alignment as dynamic properties on the
 * widget. Width and Height fall back to the current size when no size was set. SetAlign creates
 * one TAlignArranger per parent, found again by its object name among the parent's direct
 * children. The arranger filters events on the parent and on each watched child and recomputes the
 * docked geometry after each resize, show, hide, property change or child removal.
 */
#include "platform/ui/ControlPlacement.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// Dynamic property names. An invalid QVariant under a name means that value was never set.
const char* const kWidth = "evWidth";
const char* const kHeight = "evHeight";
const char* const kAlign = "evAlign";

// Watches a parent and re-arranges its docked children whenever it or one of
// them changes size or visibility.
class TAlignArranger : public QObject
{
public:
    explicit TAlignArranger(QWidget* parent) : QObject(parent), FParent(parent)
    {
        // ArrangerOf finds the arranger again by this name.
        setObjectName(QStringLiteral("evAlignArranger"));
        parent->installEventFilter(this);
    }

    void Watch(QWidget* child)
    {
        // Removing the filter first leaves a single filter on the child when SetAlign is called
        // again.
        child->removeEventFilter(this);
        child->installEventFilter(this);
        Arrange();
    }

    void Arrange()
    {
        // setGeometry sends resize events that come back through eventFilter; this flag stops
        // Arrange from re-entering itself.
        if (FArranging)
            return;
        FArranging = true;
        // rest is the area not yet taken by a docked child.
        QRect rest = FParent->rect();
        // Children are visited in the parent's child order within each pass.
        const QObjectList children = FParent->children();
        // Edges first, in the order a form docks them, the client last.
        for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
            for (QObject* object : children) {
                auto* child = qobject_cast<QWidget*>(object);
                // Windows, hidden children and children of another alignment take no space in this
                // pass.
                if (!child || child->isWindow() || child->isHidden() || Align(child) != pass)
                    continue;
                // Example: in a 300 x 200 parent, a top child with set height 40 gets 300 x 40 at
                // the top and leaves a 300 x 160 rest from y 40. A left child with set width 500
                // is then clamped to 300.
                const int w = std::min(Width(child), rest.width());
                const int h = std::min(Height(child), rest.height());
                switch (pass) {
                case alTop:
                    child->setGeometry(rest.left(), rest.top(), rest.width(), h);
                    rest.setTop(rest.top() + h);
                    break;
                case alBottom:
                    // QRect's bottom is top + height - 1, hence the + 1; the same holds for right
                    // below.
                    child->setGeometry(rest.left(), rest.bottom() + 1 - h, rest.width(), h);
                    rest.setBottom(rest.bottom() - h);
                    break;
                case alLeft:
                    child->setGeometry(rest.left(), rest.top(), w, rest.height());
                    rest.setLeft(rest.left() + w);
                    break;
                case alRight:
                    child->setGeometry(rest.right() + 1 - w, rest.top(), w, rest.height());
                    rest.setRight(rest.right() - w);
                    break;
                default:
                    // A client child takes the whole rest. Several client children all get the
                    // same rectangle.
                    child->setGeometry(rest);
                    break;
                }
            }
        }
        FArranging = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::DynamicPropertyChange:
        // A removed child frees its space. A property change covers a new set size or alignment.
        case QEvent::ChildRemoved:
            // A client child's own resize is ignored, because its size comes from the rest. A
            // resize of the parent or of an edge child changes the space that is left.
            if (watched == FParent || event->type() != QEvent::Resize ||
                Align(static_cast<QWidget*>(watched)) != alClient)
                Arrange();
            break;
        default:
            break;
        }
        // Returning false lets every event reach its target.
        return false;
    }

private:
    QWidget* FParent;
    bool FArranging = false;
};

TAlignArranger* ArrangerOf(QWidget* parent, bool create)
{
    // Only direct children are searched, so an arranger of an outer widget is never reused.
    if (auto* found = parent->findChild<TAlignArranger*>(QStringLiteral("evAlignArranger"), Qt::FindDirectChildrenOnly))
        return found;
    // With create false, aligning to nothing on a parent that has no arranger does not create one.
    return create ? new TAlignArranger(parent) : nullptr;
}

} // namespace

void SetWidth(QWidget* control, int width)
{
    control->setProperty(kWidth, width);
    // Only the given dimension changes; the other one keeps its current value.
    control->resize(width, control->height());
}

void SetHeight(QWidget* control, int height)
{
    control->setProperty(kHeight, height);
    control->resize(control->width(), height);
}

bool HasSetWidth(const QWidget* control)
{
    return control->property(kWidth).isValid();
}

bool HasSetHeight(const QWidget* control)
{
    return control->property(kHeight).isValid();
}

int Width(const QWidget* control)
{
    // Example: a set width of 75 answers 75 even while the control is laid out wider.
    return HasSetWidth(control) ? control->property(kWidth).toInt() : control->width();
}

int Height(const QWidget* control)
{
    return HasSetHeight(control) ? control->property(kHeight).toInt() : control->height();
}

void ClearSetWidth(QWidget* control)
{
    // Setting an invalid QVariant removes the dynamic property, so HasSetWidth turns false and
    // Width returns the current width.
    control->setProperty(kWidth, QVariant());
}

void SetAlign(QWidget* control, TAlign align)
{
    // On an already watched control, this property change makes the arranger re-arrange.
    control->setProperty(kAlign, int(align));
    if (QWidget* parent = control->parentWidget(); parent && !control->isWindow()) {
        // A control whose parent already has an arranger is watched even when aligned to nothing,
        // so the space it had is freed.
        if (auto* arranger = ArrangerOf(parent, align != alNone))
            arranger->Watch(control);
    }
}

TAlign Align(const QWidget* control)
{
    // An unset property reads 0 through toInt.
    return TAlign(control->property(kAlign).toInt());
}
