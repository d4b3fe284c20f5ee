#include "platform/report/frxBands.h"

// A new band's height before anyone sets it: about 5 mm.
TfrxBand::TfrxBand(QObject* owner) : TfrxComponent(owner)
{
    Height = 20;
}

QList<TfrxMemoView*> TfrxBand::Objects() const
{
    return findChildren<TfrxMemoView*>(Qt::FindDirectChildrenOnly);
}
