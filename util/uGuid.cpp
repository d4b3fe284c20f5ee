/*
 * Makes GUIDs and their text forms; NewGuidText ignores the creation result, and NewGuidName
 * strips the separators from that text.
 */
#include "util/uGuid.h"

#include "platform/os/SystemGuid.h"
#include "util/uStr.h"

int NewGuid(TGUID& guid)
{
    return CreateSystemGuid(guid);
}

QString NewGuidText()
{
    TGUID guid;
    NewGuid(guid);
    return GUIDToString(guid);
}

QString NewGuidName()
{
    QString text = NewGuidText();
    RemoveChars(text, TCharSet{u'-', u'{', u'}'});
    return text;
}
