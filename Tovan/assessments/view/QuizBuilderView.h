#pragma once

#include "assessments/model/WorkspaceQuizBuilderConfiguration.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"
#include "ui-kit/TovanDropdownMenuOption.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tovan {

class QuizLabel;
class QuizSymbolMark;
class TovanActivitySpinner;
class TovanDropdownMenuButton;
class TovanSpringAnimation;
class WorkspaceQuizzesModel;

// The two format cards on one capsule track; the white selection capsule slides under the chosen
// one along a short spring (at once under reduced motion).
class QuizFormatPicker : public QWidget {
    Q_OBJECT
public:
    explicit QuizFormatPicker(QWidget* parent = nullptr);
    ~QuizFormatPicker() override;

    void setMode(QuizDeliveryMode mode);
    QuizDeliveryMode mode() const { return m_mode; }
    QAbstractButton* card(QuizDeliveryMode mode) const;
    // Where the capsule is: 0 under "Quiz", 1 under "Practice test".
    double selectionPosition() const;
    TovanSpringAnimation* selectionAnimation() const { return m_slide; }

    QSize sizeHint() const override { return {240, 44}; }

Q_SIGNALS:
    void chosen(QuizDeliveryMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect(int index) const;

    QuizDeliveryMode m_mode = QuizDeliveryMode::quiz;
    QAbstractButton* m_cards[2] = {nullptr, nullptr};
    TovanSpringAnimation* m_slide = nullptr;
};

// One question-type chip: a check or a plus and the label in a capsule, green while selected.
class QuizTypeChip : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QColor kAccentGreen = QColor::fromRgbF(0.12f, 0.42f, 0.25f, 1.0f);

    QuizTypeChip(QuizItemType type, QWidget* parent = nullptr);
    QuizItemType type() const { return m_type; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QColor inkColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuizItemType m_type;
    bool m_selected = false;
};

// The three chips in one row when they fit, else the first two over the third; 8 apart.
class QuizTypeChipGroup : public QWidget {
    Q_OBJECT
public:
    explicit QuizTypeChipGroup(QWidget* parent = nullptr);
    QuizTypeChip* chip(QuizItemType type) const;
    // True when the one-row arrangement does not fit `width`.
    bool needsTwoRows(int width) const;
    bool isTwoRows() const { return needsTwoRows(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int oneRowWidth() const;
    QuizTypeChip* m_chips[3] = {nullptr, nullptr, nullptr};
};

// The wide generate capsule: the primary colour (dimmed to 42 % while it cannot start), text in the
// window's background colour, an arrow after it, or a spinner before "Building from saved evidence…".
class QuizGenerateButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDisabledOpacity = 0.42;
    explicit QuizGenerateButton(QWidget* parent = nullptr);

    void setGenerating(bool generating);
    bool isGenerating() const { return m_generating; }
    double fillOpacity() const { return isEnabled() ? 1.0 : kDisabledOpacity; }
    TovanActivitySpinner* spinner() const { return m_spinner; }
    bool showsArrow() const { return !m_generating; }
    QSize sizeHint() const override { return {240, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont labelFont() const;
    double contentWidth() const;
    bool m_generating = false;
    TovanActivitySpinner* m_spinner = nullptr;
};

// The static explainer under the builder: how assessments stay grounded.
class GroundedByDesignSection : public QWidget {
    Q_OBJECT
public:
    explicit GroundedByDesignSection(QWidget* parent = nullptr);
};

// The form that builds a new assessment on the assessments tab. It keeps no choices of its own:
// every control reads the model's configuration and writes it back or calls one model operation.
class QuizBuilderView : public QWidget {
    Q_OBJECT
public:
    enum class Row { scope, difficulty, questions, timeLimit, principles };

    explicit QuizBuilderView(WorkspaceQuizzesModel* model, QWidget* parent = nullptr);
    ~QuizBuilderView() override;

    // ---- What the controls show, as pure functions of the model's values ---------------------------
    // "All notebooks" without a notebook, its title when the overview lists it, else "Notebook".
    static QString scopeTitle(const WorkspaceQuizBuilderConfiguration& configuration,
                              const std::optional<WorkspaceQuizSnapshot>& snapshot);
    // "Draws from all 3 notebooks" ("notebook" for exactly one; 0 without an overview).
    static QString notebookCountText(const std::optional<WorkspaceQuizSnapshot>& snapshot);
    static QString difficultyTitle(QuizDifficulty difficulty);
    static QString difficultyDetail(QuizDifficulty difficulty);
    static QString itemTypeTitle(QuizItemType type);
    static QString formatHint(QuizDeliveryMode mode);
    static QString generateTitle(QuizDeliveryMode mode);
    // A decimal integer with an optional sign; none when absent, empty, not a number or too large.
    static std::optional<qint64> parseInteger(const std::optional<QString>& id);
    // The dropdown's settings for `row` over the model's current values (without its callback).
    static TovanDropdownMenuConfiguration dropdownConfiguration(Row row, const WorkspaceQuizzesModel& model,
                                                                double configurationWidth);
    // What the status line says and in which colour: the model's error first, else the validation
    // message; none when all is well.
    struct Status {
        QString text;
        SemanticColor ink = SemanticColor::secondaryLabel;
        bool isError = false;
        friend bool operator==(const Status&, const Status&) = default;
    };
    static std::optional<Status> status(const WorkspaceQuizzesModel& model);

    // One dropdown's choice, as the dropdown reports it (no id: its clear row).
    void select(Row row, const std::optional<QString>& id);

    // ---- Parts, for tests and pictures --------------------------------------------------------------
    TovanDropdownMenuButton* dropdown(Row row) const { return m_dropdowns.value(row); }
    QWidget* dropdownRow(Row row) const { return m_rows.value(row); }
    QuizFormatPicker* formatPicker() const { return m_picker; }
    QWidget* configurationCard() const { return m_card; }
    QuizTypeChipGroup* typeChips() const { return m_chips; }
    QWidget* chipsSection() const { return m_chipsSection; }
    QuizGenerateButton* generateButton() const { return m_generate; }
    QuizLabel* hintLabel() const { return m_hint; }
    QWidget* statusLine() const { return m_status; }
    QuizLabel* statusLabel() const { return m_statusText; }
    QuizSymbolMark* statusSymbol() const { return m_statusSymbol; }
    QuizLabel* emptyPrinciplesLabel() const { return m_emptyPrinciples; }
    double configurationWidth() const { return m_configurationWidth; }
    // Takes a measured card width: floored, and kept only when it moved by a whole point.
    void noteConfigurationWidth(double width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* makeRow(Row row, const QString& label);
    void refreshDropdowns();
    void refreshForm();
    void refreshStatus();

    QPointer<WorkspaceQuizzesModel> m_model;
    double m_configurationWidth = 0;
    QMap<Row, TovanDropdownMenuButton*> m_dropdowns;
    QMap<Row, QWidget*> m_rows;
    QMap<Row, QWidget*> m_dividersAbove;
    QuizFormatPicker* m_picker = nullptr;
    QuizLabel* m_hint = nullptr;
    QWidget* m_card = nullptr;
    QuizLabel* m_emptyPrinciples = nullptr;
    QWidget* m_chipsSection = nullptr;
    QuizTypeChipGroup* m_chips = nullptr;
    QWidget* m_status = nullptr;
    QuizSymbolMark* m_statusSymbol = nullptr;
    QuizLabel* m_statusText = nullptr;
    QuizGenerateButton* m_generate = nullptr;
};

} // namespace tovan
