/*
 * Gives a new memo the font Arial 10 and a 100 by 20 box.
 */
#include "platform/report/frxObjects.h"

TfrxMemoView::TfrxMemoView(QObject* owner) : TfrxComponent(owner), Font(QStringLiteral("Arial"), 10)
{
    Width = 100;
    Height = 20;
}
