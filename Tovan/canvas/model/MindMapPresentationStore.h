#pragma once

#include "canvas/model/MindMapPresentationState.h"

#include <QString>
#include <QUuid>

namespace tovan {

class UserDefaults;

// One stored presentation per account and notebook under a namespace: the key is the namespace,
// ".", the account id and ".", the notebook id (both lower case); the value is the JSON bytes.
// The mind map and the notebook canvas each have a namespace and never read the other's.
class MindMapPresentationStore {
public:
    MindMapPresentationStore(UserDefaults& defaults, QString keyNamespace)
        : m_defaults(&defaults), m_namespace(std::move(keyNamespace))
    {
    }
    static MindMapPresentationStore mindMap(UserDefaults& defaults);
    static MindMapPresentationStore questionCanvas(UserDefaults& defaults);

    UserDefaults& defaults() const { return *m_defaults; }
    const QString& keyNamespace() const { return m_namespace; }
    QString key(const QUuid& accountID, const QUuid& notebookID) const;

    // The stored state; the default state when nothing is stored or it cannot be read (the
    // unreadable bytes stay until the next save).
    MindMapPresentationState load(const QUuid& accountID, const QUuid& notebookID) const;
    // Replaces what is stored; writes nothing (and returns false) when the state cannot be encoded.
    bool save(const MindMapPresentationState& state, const QUuid& accountID, const QUuid& notebookID) const;

private:
    UserDefaults* m_defaults;
    QString m_namespace;
};

} // namespace tovan
