#pragma once

#include "contracts/home/HomeDashboard.h"
#include "home/model/HomeDestination.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class TovanTableRowButton;

using HomeNavigate = std::function<void(const HomeDestination&)>;

// A plain-text label drawn in one semantic colour of the scheme it sits in.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, SemanticColor role, QFont font, QWidget* parent = nullptr, double alpha = 1.0);
    void setRole(SemanticColor role, double alpha = 1.0);
    SemanticColor role() const { return m_role; }
    // One line that ends in an ellipsis when it does not fit; text() stays whole.
    void setElidesText(bool elides);
    // What the label draws now.
    QString shownText() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recolor();
    SemanticColor m_role;
    double m_alpha;
    bool m_elides = false;
};

// The card look of the dashboard: a 15-point rounded window-coloured card, a faint outline and a
// soft shadow. Content goes into `content()`.
class DashboardCardSurface : public QWidget {
    Q_OBJECT
public:
    explicit DashboardCardSurface(QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }
    static constexpr double kRadius = 15;
    static constexpr int kShadowMargin = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
};

// A full-width hairline between rows.
class DashboardDivider : public QWidget {
    Q_OBJECT
public:
    explicit DashboardDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A card header: the bold title, and an optional quiet action button on the right.
QWidget* dashboardSectionHeader(const QString& title, const QString& actionTitle, std::function<void()> action,
                                QWidget* parent = nullptr);

// The notice above a shown dashboard, with Retry.
class HomeNoticeBanner : public QWidget {
    Q_OBJECT
public:
    HomeNoticeBanner(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
    QString message() const;
    QAbstractButton* retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message;
    QAbstractButton* m_retry;
};

// The failure view: "Try Again" (Return) for a failure, no control when access is gone.
ContentUnavailableView* homeFailureView(const QString& title, const QString& description, bool isForbidden,
                                        std::function<void()> tryAgain, QWidget* parent = nullptr);

// "Recent questions": one row per question (repeats removed first), each opening its question.
class RecentQuestionsCard : public DashboardCardSurface {
    Q_OBJECT
public:
    RecentQuestionsCard(const QList<HomeQuestion>& questions, HomeNavigate navigate, QWidget* parent = nullptr);
    QList<TovanTableRowButton*> rows() const { return m_rows; }

private:
    QList<TovanTableRowButton*> m_rows;
};

// "Saved for later": the count line and the first three items.
class SavedForLaterCard : public DashboardCardSurface {
    Q_OBJECT
public:
    SavedForLaterCard(const QList<SavedLaterItem>& items, HomeNavigate navigate, QWidget* parent = nullptr);
    QList<TovanTableRowButton*> rows() const { return m_rows; }
    QString countLine() const;

private:
    QLabel* m_count;
    QList<TovanTableRowButton*> m_rows;
};

namespace homeDashboard {
// Where a saved item leads: its question when it names workspace and notebook, else the directory.
HomeDestination savedItemDestination(const SavedLaterItem& item);
QString savedItemAccessibleName(const SavedLaterItem& item);
QString questionAccessibleName(const HomeQuestion& question, const QString& age);
} // namespace homeDashboard

} // namespace tovan
