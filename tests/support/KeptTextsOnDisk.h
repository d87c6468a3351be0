#pragma once

#include "foundation/UnsentTextFiles.h"
#include "foundation/UnsentTextStore.h"

#include <QFileInfo>
#include <QStringList>
#include <QUuid>

namespace tovan::test {

// The texts that a start after a kill at this moment would read back for `account`: its file as the
// writes `store` asked for so far left it (a killed process writes nothing more), sorted.
inline QStringList textsAfterAKill(UnsentTextStore& store, const QUuid& account)
{
    store.waitForWrites();
    QStringList texts;
    for (const UnsentTextStore::Entry& entry : UnsentTextFiles(QFileInfo(store.filePath(account)).absolutePath()).read(account))
        texts.append(entry.text);
    texts.sort();
    return texts;
}

} // namespace tovan::test
