#pragma once

#include "sources/model/SourceReaderSelection.h"
#include "sources/view/reader/SourceSidebarParts.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QAbstractButton;

namespace tovan {

class ContentUnavailableView;
class SourceReaderView;

// One search result: its page label and the excerpt with the query marked.
class SearchResultCard : public SidebarCard {
    Q_OBJECT
public:
    SearchResultCard(const SourceReaderSearchResult& result, const QString& query, QWidget* parent = nullptr);
    const QString& resultID() const { return m_id; }
    QString pageLabel() const { return m_page.text(); }
    QString excerpt() const { return m_excerpt.text(); }
    const QList<readertext::Utf16Range>& marks() const { return m_excerpt.marks(); }

protected:
    double contentHeight(double width) const override;
    void paintContent(QPainter& painter) override;

private:
    QString m_id;
    SidebarParagraph m_page;
    SidebarParagraph m_excerpt;
};

// The search mode: the field bound to the model's query, then a hint, the progress line, or the
// count line above the results, revealed five at a time as the end of the list comes on screen.
class SourceSearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SourceSearchPanel(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();
    void syncPresentation();
    void focusField();

    QLineEdit* field() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    QWidget* currentFace() const;
    ContentUnavailableView* typeMoreHint() const { return m_typeMore; }
    QWidget* searchingFace() const { return m_searching; }
    ContentUnavailableView* noResultsHint() const { return m_noResults; }
    QLabel* countLine() const { return m_count; }
    SidebarScrollArea* results() const { return m_list; }
    QList<SearchResultCard*> builtCards() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal(const QString& sentinel);

    SourceReaderView& m_view;
    QWidget* m_fieldRow = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_clear = nullptr;
    QStackedWidget* m_faces = nullptr;
    ContentUnavailableView* m_typeMore = nullptr;
    QWidget* m_searching = nullptr;
    ContentUnavailableView* m_noResults = nullptr;
    QWidget* m_resultsFace = nullptr;
    QLabel* m_count = nullptr;
    SidebarScrollArea* m_list = nullptr;
    QList<SourceReaderSearchResult> m_shownResults;
    QString m_shownQuery;
    qsizetype m_shownVisible = -1;
    QString m_revealPending;
};

} // namespace tovan
