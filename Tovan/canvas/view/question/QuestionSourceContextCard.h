#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace tovan {

// Where a question came from: a tinted header with the location and a trailing hint, then up to two
// lines of the passage. The whole card opens the source; it is disabled once the source is gone.
class QuestionSourceContextCard : public QAbstractButton {
    Q_OBJECT
public:
    QuestionSourceContextCard(QString location, std::optional<QString> quote, bool available, double interfaceScale,
                              std::function<void()> open, QColor accent, QWidget* parent = nullptr);

    QString location() const { return m_location; }
    bool isSourceAvailable() const { return m_available; }
    // The accent while available, the secondary colour otherwise.
    QColor tint() const;
    // "source removed", "open passage" or "open source".
    QString trailingLabel() const;
    // The trimmed quote; empty when there is none to show.
    QString shownQuote() const;
    QFont locationFont() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont trailingFont() const;
    QFont quoteFont() const;
    double headerHeight() const;
    QStringList quoteLines(double width) const;

    QString m_location;
    std::optional<QString> m_quote;
    bool m_available;
    double m_scale;
    std::function<void()> m_open;
    QColor m_accent;
};

} // namespace tovan
