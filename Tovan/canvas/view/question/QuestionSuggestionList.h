#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

namespace questionView {
class HoverFade;
}

class QuestionSuggestionList;

// One suggested follow-up: a turn-down arrow and up to three lines of the prompt in a bordered
// rounded row that is clickable everywhere.
class QuestionSuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    QuestionSuggestionRow(QString prompt, QuestionSuggestionList* list);

    QString prompt() const { return m_prompt; }
    // Fill and border for the scheme and hover state (not the eased look).
    QColor fillColor(bool hovered) const;
    QColor borderColor(bool hovered) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class QuestionSuggestionList;
    QStringList lines(double width) const;
    double textWidth(double width) const;

    QString m_prompt;
    QuestionSuggestionList* m_list;
    questionView::HoverFade* m_fade;
};

// The suggested follow-ups in order, the first `limit` of them when a limit is given.
class QuestionSuggestionList : public QWidget {
    Q_OBJECT
public:
    QuestionSuggestionList(QList<QString> prompts, double interfaceScale, std::optional<int> limit,
                           std::function<void(const QString&)> use, QWidget* parent = nullptr);

    static QList<QString> visiblePrompts(const QList<QString>& prompts, std::optional<int> limit);

    double interfaceScale() const { return m_scale; }
    QList<QuestionSuggestionRow*> rows() const { return m_rows; }
    std::optional<QString> hoveredPrompt() const { return m_hoveredPrompt; }
    void rowHoverChanged(const QString& prompt, bool inside);

private:
    double m_scale;
    std::function<void(const QString&)> m_use;
    QList<QuestionSuggestionRow*> m_rows;
    std::optional<QString> m_hoveredPrompt;
};

} // namespace tovan
