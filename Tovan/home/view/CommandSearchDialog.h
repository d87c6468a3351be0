#pragma once

#include "home/model/CommandSearchModel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tovan::kit {
class ScrollEdgeFades;
}

namespace tovan {

// Where the pointer was last seen over the results, in global coordinates: where it stood when the
// rows were made, then where each move over a row took it. A row that comes under a pointer at rest
// (typed results, a scroll by the arrow keys) is not hovered; the pointer's next move hovers as usual.
struct CommandSearchPointer {
    std::optional<QPoint> lastSeen;
};

// One result row: the kind's icon on its tint, title over metadata, the kind's badge; highlighted
// while it is the active row. Texts are drawn as plain text. The pointer makes it the active row
// only by moving over it.
class CommandSearchRow : public QAbstractButton {
    Q_OBJECT
public:
    CommandSearchRow(HomeSearchResult result, int index, CommandSearchModel* model, CommandSearchPointer* pointer,
                     QWidget* parent = nullptr);

    const HomeSearchResult& result() const { return m_result; }
    int index() const { return m_index; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    static QColor tint(HomeSearchResult::Kind kind);
    // "Question: T, M".
    static QString accessibleNameFor(const HomeSearchResult& result);

    QSize sizeHint() const override { return {360, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HomeSearchResult m_result;
    int m_index;
    CommandSearchModel* m_model;
    CommandSearchPointer* m_pointer;
    bool m_active = false;
};

// The command search over the signed-in window: a card centred on a clear backdrop that closes the
// search when clicked ("Close search"), with the query field (focused on arrival), the filter chips,
// 300 points of grouped results and a footer with the count. Up and Down move the highlight,
// Return opens it, Escape closes. The dialog owns its model.
class CommandSearchDialog : public QWidget {
    Q_OBJECT
public:
    CommandSearchDialog(const HomeDashboard& dashboard, std::shared_ptr<const GlobalSearchService> service,
                        ContinuousClock& clock, CommandSearchModel::Actions actions, QWidget* host);
    ~CommandSearchDialog() override;

    static constexpr int kResultsHeight = 300;
    // The window width minus 48, kept between 360 and 620.
    static int cardWidth(int windowWidth);

    CommandSearchModel* model() const { return m_model; }
    QWidget* card() const { return m_card; }
    QAbstractButton* backdrop() const { return m_backdrop; }
    QLineEdit* queryField() const { return m_field; }
    QList<QAbstractButton*> chips() const { return m_chips; }
    // The fades at the ends of the chip strip, where chips lie past an edge.
    kit::ScrollEdgeFades* chipFades() const { return m_chipFades; }
    QList<CommandSearchRow*> rows() const { return m_rows; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* countLabel() const { return m_count; }
    QScrollArea* resultsArea() const { return m_results; }
    // The group headers shown, upper-cased, in order.
    QStringList groupHeaders() const;

    // Fills the host and centres the card.
    void place();

    // Takes the search off the window: at once under reduce motion, else a 0.14 s ease-out of the
    // card's fade and scale. The dialog deletes itself afterwards and takes no input meanwhile.
    void dismiss();
    bool isDismissing() const { return m_dismissing; }
    // The card's entrance or exit: 0 gone, 1 at rest.
    double presence() const { return m_presence; }
    double cardScale() const;
    static constexpr double kEntranceScale = 0.985;
    static constexpr int kTransitionMilliseconds = 140;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeSearchHeader();
    QWidget* makeFilterChips();
    QWidget* makeFooter();
    void rebuildResults();
    void refreshActive();
    void refreshEmptyMessage();
    void refreshChips();
    void refreshFooter();
    // Keys the field and the dialog share; true when handled.
    bool handleKey(QKeyEvent* event);
    // Up and Down tell assistive technology the row they moved to.
    void announceActiveRow();
    void runPresence(double to);
    void setPresence(double presence);

    CommandSearchModel* m_model;
    QAbstractButton* m_backdrop;
    QWidget* m_card;
    QLineEdit* m_field = nullptr;
    QList<QAbstractButton*> m_chips;
    kit::ScrollEdgeFades* m_chipFades = nullptr;
    QScrollArea* m_results = nullptr;
    QWidget* m_resultsContent = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QList<QLabel*> m_groupHeaders;
    QList<CommandSearchRow*> m_rows;
    CommandSearchPointer m_pointer;
    QLabel* m_count = nullptr;
    double m_presence = 1;
    bool m_scales = true;
    bool m_dismissing = false;
    QPointer<QVariantAnimation> m_fade;
};

} // namespace tovan
