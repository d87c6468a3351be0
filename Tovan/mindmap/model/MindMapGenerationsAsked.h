#pragma once

#include <QSet>
#include <QUuid>

namespace tovan {

// The notebooks whose mind map was built without the learner asking (answers but no map when the
// map opened) in this run. A backend that answers with no map at all is asked so once per notebook,
// however often the map is opened again; "Try again" still asks. One per run, shared by every map
// screen; main thread.
class MindMapGenerationsAsked {
public:
    bool wasAsked(const QUuid& notebookID) const { return m_asked.contains(notebookID); }
    // The backend answered a generation for the notebook.
    void answered(const QUuid& notebookID) { m_asked.insert(notebookID); }

private:
    QSet<QUuid> m_asked;
};

} // namespace tovan
