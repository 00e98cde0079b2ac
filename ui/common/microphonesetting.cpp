/*
 * Reads and writes the chosen microphone id under one stored key; saving an empty id removes the
 * key, so loading then returns empty.
 */
#include "ui/common/microphonesetting.h"

#include "ui/common/keyvaluestore.h"
#include "ui/common/storedkeys.h"

QString loadMicrophone(const KeyValueStore &store)
{
    return store.value(StoredKey::Microphone).value_or(QString());
}

void saveMicrophone(KeyValueStore &store, const QString &id)
{
    if (id.isEmpty())
        store.remove(StoredKey::Microphone);
    else
        store.setValue(StoredKey::Microphone, id);
}
