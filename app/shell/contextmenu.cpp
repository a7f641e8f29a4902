#include "contextmenu.h"

ContextMenu::ContextMenu(QObject *parent)
    : QObject(parent)
{
}
