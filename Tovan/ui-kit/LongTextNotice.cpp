#include "ui-kit/LongTextNotice.h"

#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>

namespace tovan {

bool LongTextNotice::isTooLongToShow(const QString& text)
{
    if (text.size() <= longestParagraphShown)
        return false;
    if (text.size() > longestTextShown)
        return true;
    // A text box's paragraphs end where its document's blocks do: line feeds, carriage returns and
    // the paragraph separator.
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || data[i] == u'\n' || data[i] == u'\r' || data[i] == QChar::ParagraphSeparator) {
            if (i - start > longestParagraphShown)
                return true;
            start = i + 1;
        }
    }
    return false;
}

QString LongTextNotice::beginningOf(const QString& text)
{
    qsizetype cut = std::min(text.size(), beginningShown);
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

LongTextNotice::LongTextNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("longTextNotice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(TovanFonts::font(12));
    // The secondary ink reads 4.5:1 on the window, a control's ground and the quiz editors' frames,
    // light and dark; the placeholder's did not.
    schemeInk::follow(m_label, QPalette::WindowText, SemanticColor::secondaryLabel);
    row->addWidget(m_label, 1);
    m_copy = new QPushButton(QStringLiteral("Copy All"), this);
    m_copy->setObjectName(QStringLiteral("longTextCopy"));
    m_copy->setFont(TovanFonts::font(12));
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_held);
    });
    hide();
}

QString LongTextNotice::message() const
{
    const QLocale locale;
    return QStringLiteral("Only the first %1 of %2 characters are shown here. All of it is kept.")
        .arg(locale.toString(qlonglong(beginningOf(m_held).size())), locale.toString(qlonglong(m_held.size())));
}

void LongTextNotice::showIn(QPlainTextEdit* box, const QString& text)
{
    const bool hold = isTooLongToShow(text);
    setHeldText(hold ? text : QString());
    box->setReadOnly(hold);
    box->setPlainText(hold ? beginningOf(text) : text);
    describe(box);
    tell();
}

// While the notice shows, a screen reader on the box reads it as the box's description; it goes
// with the notice.
void LongTextNotice::describe(QPlainTextEdit* box)
{
    const QString wanted = holdsBack() ? message() : QString();
    if (box->accessibleDescription() == wanted)
        return;
    if (!wanted.isEmpty() || box->accessibleDescription() == m_description)
        box->setAccessibleDescription(wanted);
    m_description = wanted;
}

// Told once as it appears on screen, and again only for another text held back.
void LongTextNotice::tell()
{
    if (!holdsBack()) {
        m_told.clear();
        return;
    }
    const QString said = message();
    if (!isVisible() || said == m_told)
        return;
    m_told = said;
    TovanAnnouncer::shared().announce(this, said);
}

void LongTextNotice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tell();
}

bool LongTextNotice::showsIn(const QPlainTextEdit* box, const QString& text) const
{
    return holdsBack() ? text == m_held : text == box->toPlainText();
}

void LongTextNotice::setHeldText(const QString& text)
{
    m_held = text;
    m_label->setText(holdsBack() ? message() : QString());
    setVisible(holdsBack());
}

namespace {
namespace longtextedit_detail {

// What a plain-text box makes of inserted text and gives back: its blocks end at line feeds,
// carriage returns (a pair is one break) and paragraph separators; its plain text spells every
// break as a line feed and a no-break space as a space.
QString spelledAsTheBoxGivesIt(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\r':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // a frame's beginning and end
        case 0xfdd1: c = u'\n'; break;
        case QChar::Nbsp: c = u' '; break;
        default: break;
        }
    }
    return text;
}

} // namespace longtextedit_detail
} // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString LongTextEdit::textWithInserted(const QString& inserted) const
{
    QString whole = toPlainText();
    const QTextCursor cursor = textCursor();
    // A position in the document is an index in its plain text: each break is one character.
    const qsizetype start = std::clamp<qsizetype>(cursor.selectionStart(), 0, whole.size());
    const qsizetype end = std::clamp<qsizetype>(cursor.selectionEnd(), start, whole.size());
    whole.replace(start, end - start, longtextedit_detail::spelledAsTheBoxGivesIt(inserted));
    return whole;
}

// Every paste (the keys, the menu, the middle button) and every drop of text comes through here,
// before anything is laid out.
void LongTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (m_take && source && !isReadOnly()) {
        // A plain-text box takes a paste's plain text alone, as the base does below.
        const QString pasted = source->text();
        if (pasted.size() + document()->characterCount() > LongTextNotice::longestParagraphShown) {
            const QString whole = textWithInserted(pasted);
            if (LongTextNotice::isTooLongToShow(whole)) {
                // Handed over once Qt's insertion is over (a drop holds the document in an edit
                // block, which the box given its text anew would break); nothing else goes in
                // before.
                setReadOnly(true);
                QMetaObject::invokeMethod(
                    this,
                    [this, whole] {
                        setReadOnly(false);
                        if (m_take)
                            m_take(whole);
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace tovan
