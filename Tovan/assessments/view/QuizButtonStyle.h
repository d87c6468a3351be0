#pragma once

#include <QColor>

#include <variant>

namespace tovan {

// The filled capsule of a quiz screen's main action; every caller chooses both colours.
struct QuizPrimaryButtonStyle {
    QColor backgroundColor;
    QColor foregroundColor;

    static constexpr double kInset = 17;
    static constexpr double kPressedFill = 0.76;
};

// The light outlined capsule of the lesser action beside it; the label keeps the caller's colour.
struct QuizSecondaryButtonStyle {
    static constexpr double kInset = 15;
    static constexpr double kFill = 0.055;
    static constexpr double kPressedFill = 0.11;
    static constexpr double kOutline = 0.14;
};

using QuizButtonStyle = std::variant<QuizPrimaryButtonStyle, QuizSecondaryButtonStyle>;

namespace quizButtonStyle {
constexpr double kMinimumHeight = 38;
// The capsule's fill: for the secondary style, `secondary` is the secondary colour of the scheme.
QColor fill(const QuizButtonStyle& style, bool pressed, const QColor& secondary);
// The label's horizontal inset on each side.
double inset(const QuizButtonStyle& style);
} // namespace quizButtonStyle

} // namespace tovan
