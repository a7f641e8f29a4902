#include "settingsstore.h"

SettingsStore::SettingsStore(KeyValueStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}
