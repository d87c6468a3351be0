#pragma once

#include "ui-kit/AccessiblePaintedItems.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace tovan {

class PDFRemoteDocument;
class TovanPDFView;

// The text of the pages a screen reader asks for, read by the PDF helper behind the pictures and
// kept for the document shown; nothing waits for it on the interface thread.
class PDFPageTextReader final : public QObject {
    Q_OBJECT
public:
    // The view's reader, made on first use.
    static PDFPageTextReader& of(TovanPDFView& view);

    // The page's text when it is in; otherwise none, and the helper is asked for it (once).
    std::optional<QString> text(int page);

Q_SIGNALS:
    // A page's text came in (empty for a page without text or one the helper could not read).
    void textArrived(int page);

private:
    explicit PDFPageTextReader(TovanPDFView& view);
    void followDocument();

    TovanPDFView& m_view;
    std::weak_ptr<PDFRemoteDocument> m_document;
    QHash<int, QString> m_texts;
    QSet<int> m_asked;
    quint64 m_generation = 0;
};

// The page view for assistive technology: a document whose children are its own widgets and then
// one object per page in view, named "Page N", that reads out the page's text.
class AccessiblePDFPages final : public QAccessibleWidget {
public:
    explicit AccessiblePDFPages(TovanPDFView* view);
    ~AccessiblePDFPages() override;

    static void installFactory();

    // The pages that meet the view now, in order.
    QList<int> pagesInView() const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* page(int page) const;

private:
    TovanPDFView* view() const;
    mutable QHash<int, QAccessible::Id> m_pages;
};

// One page: static text with its page's text behind the text interface.
class AccessiblePDFPage final : public AccessiblePaintedItem, public QAccessibleTextInterface {
public:
    AccessiblePDFPage(TovanPDFView* view, int page);

    int pageIndex() const { return m_page; }
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString pageText() const;

    QPointer<TovanPDFView> m_view;
    int m_page;
};

} // namespace tovan
