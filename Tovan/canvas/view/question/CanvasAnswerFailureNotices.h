#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;

namespace tovan {

class NotebookCanvasModel;
class QuestionAnswerContent;

// What a failed answer tells a learner who is not looking at it. A screen reader hears the failure
// once, as the answer fails (not when a card showing an older failure is opened or made again), and
// Tab from the composer, where the keyboard is when a question is asked, goes first to that
// answer's Try again (Shift+Tab comes back).
class CanvasAnswerFailureNotices : public QObject {
    Q_OBJECT
public:
    // `host` holds every view of an answer that may show the failure.
    CanvasAnswerFailureNotices(const NotebookCanvasModel& model, QWidget* host);

    void setComposerField(QWidget* field);
    // The Try again that Tab from the composer reaches first, if one is on screen.
    QWidget* tryAgainAfterComposer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const QUuid& id);
    void followAll();
    QuestionAnswerContent* shownContent(const QUuid& id, bool withTryAgain) const;

    const NotebookCanvasModel& m_model;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_field;
    QHash<QUuid, QString> m_shown;
    QUuid m_lastFailed;
};

} // namespace tovan
