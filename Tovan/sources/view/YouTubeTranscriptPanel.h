#pragma once

#include "sources/model/YouTubeTranscript.h"
#include "sources/view/YouTubeTranscriptList.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;

namespace tovan {

class YouTubeFollowAlongButton;

// The reading half of the video reader: a header bar (title, transcript search, follow-along
// toggle) over one segment's header and its paragraph rows. It keeps no state of the reader: the
// reader hands it what to show and takes its requests through the signals.
class YouTubeTranscriptPanel : public QWidget {
    Q_OBJECT
public:
    explicit YouTubeTranscriptPanel(QWidget* parent = nullptr);

    void setCompact(bool compact);
    void setSegment(const YouTubeTranscript::Segment& segment, QList<YouTubeTranscriptList::Row> rows);
    void setQuery(const QString& query);
    void setFollowsPlayback(bool follows);
    void setCurrentParagraph(std::optional<qint64> id) { m_list->setCurrentParagraph(id); }
    void setHasActiveQuestionDraft(bool draft) { m_list->setHasActiveQuestionDraft(draft); }
    // Scrolls (eased over 0.18 s unless motion is reduced) so that the paragraph's row is centred.
    void centreParagraph(qint64 paragraphID);
    void focusSearch();

    YouTubeTranscriptList* list() const { return m_list; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* clearButton() const;
    QAbstractButton* followAlongButton() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* segmentLabel() const { return m_segmentLabel; }
    QLabel* segmentRangeLabel() const { return m_range; }
    qint64 shownSegmentID() const { return m_segmentID; }
    int scrollTarget() const { return m_scrollTarget; }

signals:
    void queryEdited(const QString& query);
    void followAlongToggled();
    void paragraphClicked(qint64 paragraphID);
    void highlightRequested(qint64 paragraphID);
    void askRequested(qint64 paragraphID);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    void fitList();

    bool m_compact = false;
    qint64 m_segmentID = 0;
    int m_scrollTarget = -1;
    QWidget* m_headerBar = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_capsule = nullptr;
    QLabel* m_searchSymbol = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    YouTubeFollowAlongButton* m_follow = nullptr;
    QWidget* m_headerStretch = nullptr;
    QWidget* m_segmentHeader = nullptr;
    QLabel* m_segmentLabel = nullptr;
    QLabel* m_segmentTitle = nullptr;
    QLabel* m_range = nullptr;
    QScrollArea* m_scroll = nullptr;
    YouTubeTranscriptList* m_list = nullptr;
    QPropertyAnimation* m_scrollAnimation = nullptr;
    bool m_applyingLook = false;
};

} // namespace tovan
