#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace tovan {

class ContentUnavailableView;
class QuizButton;
class QuizItemCard;
class WorkspaceQuizzesModel;

// The position bar of the quiz header: a purple capsule filled by position, not by grades.
class QuizProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 130;
    static constexpr int kHeight = 4;
    explicit QuizProgressBar(QWidget* parent = nullptr);
    double progress() const { return m_progress; }
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// The immediate-feedback quiz: the header ("End session", the title, the position and its bar),
// the current item on its card, and the footer (Previous; Skip and Check answer while ungraded;
// Next or Finish once graded). Everything is read from the model and every control calls it.
class QuizSessionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 760;
    static constexpr int kHeaderHeight = 62;

    explicit QuizSessionView(WorkspaceQuizzesModel* model, QWidget* parent = nullptr);

    QPushButton* endSessionButton() const { return m_end; }
    QString titleText() const;
    QString positionText() const;
    QuizProgressBar* progressBar() const { return m_progress; }
    // The unavailable view, or null while an item shows.
    ContentUnavailableView* unavailableView() const;
    QuizItemCard* itemCard() const { return m_card; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QuizButton* previousButton() const { return m_previous; }
    QPushButton* skipButton() const { return m_skip; }
    QuizButton* checkButton() const { return m_check; }
    QuizButton* nextButton() const { return m_next; }
    QuizButton* finishButton() const { return m_finish; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        bool hasItem = false;
        QUuid itemID;
        qint64 index = -1;
        bool graded = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    void refresh();
    void refreshHeader();
    void refreshFooter();
    void refreshStyles();

    QPointer<WorkspaceQuizzesModel> m_model;
    QPushButton* m_end;
    QLabel* m_title;
    QLabel* m_position;
    QuizProgressBar* m_progress;
    ContentUnavailableView* m_unavailable;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QuizItemCard* m_card;
    QWidget* m_footer;
    QuizButton* m_previous;
    QPushButton* m_skip;
    QuizButton* m_check;
    QuizButton* m_next;
    QuizButton* m_finish;
    std::optional<Shown> m_shown;
    bool m_refreshingStyles = false;
};

} // namespace tovan
