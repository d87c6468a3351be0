#pragma once

#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace tovan {

class QuizLabel;

// Small pieces the full-screen quiz pages share.

// A symbol painted in one semantic colour (or a fixed one) at a fixed size, in the scheme shown.
class QuizSymbolMark : public QWidget {
    Q_OBJECT
public:
    QuizSymbolMark(QString name, SemanticColor ink, int size, QWidget* parent = nullptr);
    const QString& symbolName() const { return m_name; }
    void setSymbolName(const QString& name);
    void setInk(SemanticColor ink);
    SemanticColor ink() const { return m_ink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    SemanticColor m_ink;
};

// A one-point line in the separator colour: across (fixed height 1) or upright (1 × `length`).
class QuizDivider : public QWidget {
    Q_OBJECT
public:
    QuizDivider(Qt::Orientation orientation, int length = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain button: a leading symbol and its text in subheadline semibold, in the label colour.
class QuizPlainSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    QuizPlainSymbolButton(const QString& text, QString symbolName, QWidget* parent = nullptr);
    // The label as shown and read out.
    const QString& label() const { return m_label; }
    QFont labelFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_symbol;
};

// The 62-point bar over a quiz page: the leading button, an upright divider, a title over a caption,
// then whatever the page adds at the trailing end. Padded 24 across, 18 between its parts.
class QuizScreenHeader : public QWidget {
    Q_OBJECT
public:
    QuizScreenHeader(QAbstractButton* leading, QWidget* parent = nullptr);
    QuizLabel* titleLabel() const { return m_title; }
    QuizLabel* captionLabel() const { return m_caption; }
    // Sets the title, elided to one line.
    void setTitle(const QString& title);
    QString title() const { return m_fullTitle; }
    void addTrailing(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elideTitle();

    QHBoxLayout* m_row = nullptr;
    QuizLabel* m_title = nullptr;
    QuizLabel* m_caption = nullptr;
    QString m_fullTitle;
};

namespace quizScreen {
// A font with letter tracking, for the upper-case captions.
QFont tracked(QFont font, double tracking);
} // namespace quizScreen

} // namespace tovan
