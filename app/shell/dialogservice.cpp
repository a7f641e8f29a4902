#include "dialogservice.h"

DialogService::DialogService(QObject *parent)
    : QObject(parent)
{
}
