#pragma once

#include "canvas/view/card/QuestionAnswerLens.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovan {

// What one question card draws, as the canvas derives it from its model for that question.
struct CanvasNodeCardContent {
    CanvasQuestion question;
    std::optional<QString> sourceTitle; // the loaded source of the question's sourceId
    bool sourceAvailable = false;
    std::optional<CanvasQuestionGapContext> gapContext;
    QList<CanvasCitation> citations;
    int childCount = 0;

    bool operator==(const CanvasNodeCardContent&) const = default;
};

enum class CanvasCardPillKind { gap, source, citation, image };

// One small context pill of the collapsed card.
struct CanvasCardPill {
    CanvasCardPillKind kind = CanvasCardPillKind::gap;
    QString label;
    std::optional<QColor> fixedColor; // none: the secondary label colour of the scheme drawn in
    std::optional<double> dotOpacity; // none: no dot
    std::optional<double> maximumLabelWidth;
    double textOpacity = 1;
    double fillOpacity = 0.045;
    double strokeOpacity = 0.3;
    bool struckThrough = false;
    int layoutPriority = 0; // who is given room first when the row is short
    QString spokenLabel;    // empty: the visible label is read

    QColor colorIn(ColorScheme scheme) const;
    bool operator==(const CanvasCardPill&) const = default;
};

enum class CanvasCardStatusKind { text, orb, symbol };

// The answer-status mark at the top right of the collapsed card.
struct CanvasCardStatusBadge {
    CanvasCardStatusKind kind = CanvasCardStatusKind::text;
    QString text;   // the word, or the symbol's name
    double fontSize = 0;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::system;
    std::optional<SemanticColor> role; // none: the primary ink (black on light)
    QString toolTip;
    QString spokenLabel;
    double orbDiameter = 0;
    double orbSpeed = 0;

    QColor colorIn(ColorScheme scheme) const;
    QFont font() const { return TovanFonts::font(fontSize, weight, design); }
    bool operator==(const CanvasCardStatusBadge&) const = default;
};

struct CanvasCardStroke {
    QColor color; // with its opacity
    double width = 0;
    bool operator==(const CanvasCardStroke&) const = default;
};

struct CanvasCardShadow {
    double opacity = 0;
    double radius = 0;
    QPointF offset;
    bool operator==(const CanvasCardShadow&) const = default;
};

// The question card's fixed geometry and the values it derives from its content. Pure.
class CanvasNodeCardPresentation {
public:
    CanvasNodeCardPresentation() = delete;

    // Both forms draw exactly the node sizes of the canvas layout.
    static constexpr QSizeF collapsedSize{335, 130};
    static constexpr QSizeF expandedSize{1200, 710};
    static constexpr double collapsedCornerRadius = 16;
    static constexpr double expandedCornerRadius = 22;
    static constexpr double collapsedHitRadius = 14;
    static constexpr double expandedHitRadius = 20;
    static constexpr double collapsedBadgeScale = 0.82;

    static QSizeF size(bool expanded) { return expanded ? expandedSize : collapsedSize; }
    // 1 for the collapsed form; the expanded form stays legible as the canvas zooms out:
    // 0.8 / zoom clamped to 1 … 1.4, and 1.4 for a zoom of 0.01 or less.
    static double interfaceScale(bool expanded, double displayScale);

    // The answer text under `lens`; none when it is missing or blank (otherwise unchanged).
    // The title and availability of the question's source among the canvas's sources: no title and
    // not available when the question names none or that source is not loaded.
    struct SourceInfo {
        std::optional<QString> title;
        bool available = false;
    };
    static SourceInfo source(const CanvasQuestion& question, const QList<CanvasSourceSummary>& sources);
    static std::optional<QString> displayedAnswerText(const CanvasQuestion& question,
                                                      const std::optional<QString>& streamedAnswer,
                                                      QuestionAnswerLens lens);
    // The source title, with "  ·  p. N" when the question's source context has a page.
    static QString sourcePillLabel(const QString& sourceTitle, const CanvasQuestion& question,
                                   const QList<CanvasCitation>& citations);
    static int imageAttachmentCount(const CanvasQuestion& question);

    // The pills of the collapsed card in row order, only those whose condition holds.
    static QList<CanvasCardPill> pills(const CanvasNodeCardContent& content);
    static CanvasCardStatusBadge statusBadge(CanvasAnswerStatus status);
    static CanvasCardStroke collapsedBorder(std::optional<CanvasEdgeType> edgeType, bool selected, ColorScheme scheme);
    static CanvasCardStroke expandedBorder(ColorScheme scheme);
    static CanvasCardShadow collapsedShadow(bool selected);
    static CanvasCardShadow expandedShadow();

    // "Question: " and the question text, the card's accessible name.
    static QString accessibleLabel(const CanvasQuestion& question);
    // The count and the singular or plural noun ("1 citation", "2 images").
    static QString countLabel(qsizetype count, const QString& singular, const QString& plural);
};

} // namespace tovan
