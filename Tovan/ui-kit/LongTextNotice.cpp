#include "ui-kit/LongTextNotice.h"

#include "ui-kit/TovanFonts.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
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
    m_label->setForegroundRole(QPalette::PlaceholderText);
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

} // namespace tovan
