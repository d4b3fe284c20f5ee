/*
 * Keeps a report's named styles as children of the sheet; Find returns the first style whose name
 * matches, ignoring letter case.
 */
#include "platform/report/frxStyles.h"

TfrxStyleItem* TfrxStyles::Add()
{
    auto* item = new TfrxStyleItem(this);
    FItems.append(item);
    return item;
}

TfrxStyleItem* TfrxStyles::Find(const QString& name) const
{
    for (TfrxStyleItem* item : FItems)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}
