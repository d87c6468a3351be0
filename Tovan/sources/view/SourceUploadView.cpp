#include "sources/view/SourceUploadView.h"

#include "foundation/Async.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadParts.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/FileDialogFolder.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovan {

namespace sourceUploadViewDetail {

QColor role(const QWidget* w, SemanticColor r) { return TovanPalette::color(r, colorSchemeOf(w)); }

QLabel* label(const QString& text, const QFont& font, SemanticColor ink, QWidget* parent, bool wrap = false)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wrap);
    schemeInk::follow(l, QPalette::WindowText, ink);
    return l;
}

// A rounded panel filled with the secondary colour at a low opacity.
class TintedPanel : public QWidget {
public:
    TintedPanel(double radius, double opacity, QWidget* parent) : QWidget(parent), m_radius(radius), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), m_radius),
                         TovanPalette::withAlphaScaled(role(this, SemanticColor::secondaryLabel), m_opacity));
    }

private:
    double m_radius;
    double m_opacity;
};

// Two rules that share the free width around the caption.
class RuleRow : public QWidget {
public:
    RuleRow(const QString& caption, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        m_left = new QWidget(this);
        m_right = new QWidget(this);
        row->addWidget(m_left, 1);
        row->addWidget(label(caption, TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, this));
        row->addWidget(m_right, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor rule = role(this, SemanticColor::separator);
        for (QWidget* w : {m_left, m_right})
            painter.fillRect(QRectF(w->x(), w->y() + w->height() / 2.0, w->width(), 1), rule);
    }

private:
    QWidget* m_left;
    QWidget* m_right;
};

QList<QUrl> chooseWithDesktopDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    SourceUploadView::configureChooser(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
}

} // namespace sourceUploadViewDetail

void SourceUploadView::configureChooser(QFileDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Add sources"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any file may be chosen; validation explains what cannot be uploaded.
    dialog.setNameFilters({QStringLiteral("Sources (*.pdf *.ppt *.pptx *.txt *.md)"), QStringLiteral("All files (*)")});
    dialog.setDirectory(fileDialogStartFolder());
}

SourceUploadView::SourceUploadView(std::shared_ptr<SourceUploadModel> model, Finish finish, QWidget* parent)
    : HostedSheet(parent), m_model(std::move(model)), m_onFinish(std::move(finish)),
      m_chooseFiles(&sourceUploadViewDetail::chooseWithDesktopDialog)
{
    setWindowTitle(QStringLiteral("Add sources"));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    refreshLook();
    // Also once the whole application has the new palette: the window it hangs from may get it later.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, &SourceUploadView::refreshLook);
    setAutoFillBackground(true);
    if (!m_model)
        return;
    build();
    connect(m_model.get(), &SourceUploadModel::candidatesChanged, this, &SourceUploadView::refresh);
    connect(m_model.get(), &SourceUploadModel::urlTextChanged, this, [this] {
        if (m_linkField->text() != m_model->urlText())
            m_linkField->setText(m_model->urlText());
        refreshLinkControls();
    });
    connect(m_model.get(), &SourceUploadModel::validationMessageChanged, this, &SourceUploadView::refreshMessages);
    connect(m_model.get(), &SourceUploadModel::linkMessageChanged, this, &SourceUploadView::refreshMessages);
    // A refusal repeated while it shows is told again: the learner tried again and heard nothing.
    connect(m_model.get(), &SourceUploadModel::validationMessageRepeated, this, [this] {
        if (const std::optional<QString>& validation = m_model->validationMessage())
            TovanAnnouncer::shared().announce(m_validation, *validation);
    });
    connect(m_model.get(), &SourceUploadModel::linkMessageRepeated, this, [this] {
        if (const std::optional<QString>& link = m_model->linkMessage())
            TovanAnnouncer::shared().announce(m_linkMessage, *link);
    });
    refresh();
}

SourceUploadView::~SourceUploadView() = default;

QAbstractButton* SourceUploadView::browseButton() const { return m_dropZone ? m_dropZone->browseButton() : nullptr; }

// The sheet's fill is the window's background in the scheme of the window it hangs from, and its
// link symbol is drawn in that scheme, again after every change of scheme.
void SourceUploadView::refreshLook()
{
    const ColorScheme scheme = parentWidget() ? colorSchemeOf(parentWidget()) : TovanPalette::currentScheme();
    if (m_linkSymbol)
        m_linkSymbol->setPixmap(
            TovanSymbols::pixmap(QStringLiteral("link"), TovanPalette::color(SemanticColor::secondaryLabel, scheme), 15));
    const QColor fill = TovanPalette::color(SemanticColor::windowBackground, scheme);
    if (palette().color(QPalette::Window) == fill && testAttribute(Qt::WA_SetPalette))
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, fill);
    setPalette(p);
}

void SourceUploadView::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
}

void SourceUploadView::build()
{
    using namespace sourceUploadViewDetail;
    const SemanticColor secondary = SemanticColor::secondaryLabel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Add sources"), TovanFonts::font(TextStyle::title2, FontWeight::bold),
                            SemanticColor::label, this));
    titles->addWidget(label(QStringLiteral("Anything you add becomes searchable and quizzable."),
                            TovanFonts::font(TextStyle::body), secondary, this));
    header->addLayout(titles, 1);
    auto* close = new UploadSymbolButton(QStringLiteral("xmark"), 14, QSize(24, 24), this);
    close->setAccessibleName(QStringLiteral("Close upload"));
    connect(close, &QAbstractButton::clicked, this, &SourceUploadView::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    m_close = close;
    column->addLayout(header);
    m_header = header;

    // The middle, which scrolls in a window too short for the whole sheet: the header and the
    // Finish row always show.
    m_body = new QScrollArea(this);
    m_body->setAccessibleName(QStringLiteral("Add sources"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_body->viewport()->setAutoFillBackground(false);
    auto* middle = new QWidget;
    middle->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(middle);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);

    // Drop zone.
    m_dropZone = new SourceUploadDropZone(this);
    connect(m_dropZone, &SourceUploadDropZone::dropped, this, [model = m_model](const QList<QUrl>& urls) {
        async::detach(model->addFiles(urls));
    });
    connect(m_dropZone->browseButton(), &QAbstractButton::clicked, this, &SourceUploadView::chooseFiles);
    body->addWidget(m_dropZone);

    body->addWidget(new RuleRow(QStringLiteral("or add a website"), this));

    // Link row, with the reason a link was refused under it.
    auto* linkBlock = new QVBoxLayout;
    linkBlock->setSpacing(6);
    auto* linkPanel = new TintedPanel(9, 0.06, this);
    auto* linkRow = new QHBoxLayout(linkPanel);
    linkRow->setContentsMargins(10, 10, 10, 10);
    linkRow->setSpacing(8);
    m_linkSymbol = new QLabel(linkPanel);
    linkRow->addWidget(m_linkSymbol);
    refreshLook();
    m_linkField = new QLineEdit(linkPanel);
    m_linkField->setFrame(false);
    m_linkField->setPlaceholderText(QStringLiteral("Paste a webpage or YouTube URL"));
    m_linkField->setFont(TovanFonts::font(TextStyle::body));
    m_linkField->setAccessibleName(QStringLiteral("Website or YouTube link"));
    QPalette fp = m_linkField->palette();
    fp.setColor(QPalette::Base, Qt::transparent);
    m_linkField->setPalette(fp);
    m_linkField->installEventFilter(this);
    connect(m_linkField, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setUrlText(text); });
    linkRow->addWidget(m_linkField, 1);
    m_add = new QPushButton(QStringLiteral("Add"), linkPanel);
    m_add->setAutoDefault(false);
    m_add->setDefault(false);
    connect(m_add, &QPushButton::clicked, this, &SourceUploadView::addLink);
    linkRow->addWidget(m_add);
    linkBlock->addWidget(linkPanel);
    m_linkMessage = label(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, this, true);
    m_linkMessage->setObjectName(QStringLiteral("linkMessage"));
    linkBlock->addWidget(m_linkMessage);
    body->addLayout(linkBlock);

    body->addWidget(label(QStringLiteral("Webpages use readable page text. YouTube uses timed captions with no AI "
                                           "speech transcription."),
                            TovanFonts::font(TextStyle::caption), secondary, this, true));

    // Candidates.
    m_list = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_list->setAccessibleName(QStringLiteral("Sources to add"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rowsHolder = new QWidget;
    rowsHolder->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(rowsHolder);
    body->addWidget(m_list);

    m_validation = label(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, this, true);
    m_validation->setObjectName(QStringLiteral("validationMessage"));
    body->addWidget(m_validation);

    m_body->setWidget(middle);
    column->addWidget(m_body);

    // Footer.
    auto* footer = new QHBoxLayout;
    m_status = label(QString(), TovanFonts::font(TextStyle::caption), secondary, this);
    footer->addWidget(m_status, 1);
    m_finish = new UploadFinishButton(QStringLiteral("Finish"), this);
    connect(m_finish, &QAbstractButton::clicked, this, &SourceUploadView::finishStep);
    footer->addWidget(m_finish);
    column->addLayout(footer);
    m_footer = footer;
    column->addStretch(1);
}

QString SourceUploadView::statusText() const
{
    if (!m_model)
        return {};
    if (m_model->isUploading())
        return QStringLiteral("Uploading to your workspace…");
    const qsizetype ready = m_model->readyCandidates().size();
    if (ready == 0)
        return QStringLiteral("Drop files to get started");
    return QString::number(ready) + QStringLiteral(" ready to parse");
}

void SourceUploadView::refresh()
{
    const bool uploading = m_model->isUploading();
    m_close->setEnabled(!uploading);
    m_dropZone->browseButton()->setEnabled(!uploading);
    m_finish->setEnabled(!uploading && !m_model->readyCandidates().isEmpty());
    m_status->setText(statusText());
    refreshLinkControls();
    refreshRows();
    refreshMessages();
    if (m_focusAfterPick && !uploading)
        focusAfterPick();
}

// The file dialog has closed and what it picked is in: the keyboard, still on "Browse files" (or
// nowhere in the sheet), goes on to Finish when there is something to finish, and stays on Browse
// otherwise; focus the learner has moved meanwhile stays where it is.
void SourceUploadView::focusAfterPick()
{
    m_focusAfterPick = false;
    QWidget* focus = focusWidget();
    QWidget* browse = m_dropZone->browseButton();
    if (focus && focus != browse && focus != this && focus->isVisible())
        return;
    KeyboardFocusRing::giveFocusAsLastPressed(m_finish->isEnabled() ? m_finish : browse);
}

void SourceUploadView::refreshLinkControls()
{
    m_add->setEnabled(!m_model->urlText().trimmed().isEmpty() && !m_model->isUploading());
}

void SourceUploadView::refreshMessages()
{
    const std::optional<QString>& validation = m_model->validationMessage();
    m_validation->setText(validation.value_or(QString()));
    m_validation->setVisible(validation.has_value());
    const std::optional<QString>& link = m_model->linkMessage();
    m_linkMessage->setText(link.value_or(QString()));
    m_linkMessage->setVisible(link.has_value());
    // A refusal is told as it appears, once; the sheet refreshing for other reasons says nothing.
    if (validation && validation != m_toldValidation)
        TovanAnnouncer::shared().announce(m_validation, *validation);
    m_toldValidation = validation;
    if (link && link != m_toldLink)
        TovanAnnouncer::shared().announce(m_linkMessage, *link);
    m_toldLink = link;
    if (isVisible())
        refitAfterChange();
}

// Rows follow the list by id: a row that stays keeps its widget.
void SourceUploadView::refreshRows()
{
    const QList<SourceUploadCandidate>& candidates = m_model->candidates();
    QList<SourceUploadCandidateRow*> kept;
    for (const SourceUploadCandidate& c : candidates) {
        SourceUploadCandidateRow* row = nullptr;
        for (SourceUploadCandidateRow* r : std::as_const(m_rows))
            if (r->candidate().id == c.id)
                row = r;
        if (!row) {
            row = new SourceUploadCandidateRow(m_list->widget());
            connect(row, &SourceUploadCandidateRow::retryRequested, this, [model = m_model](const SourceUploadCandidate& c) {
                async::detach(model->retry(c));
            });
            connect(row, &SourceUploadCandidateRow::removeRequested, this, [model = m_model](const SourceUploadCandidate& c) {
                async::detach(model->remove(c));
            });
        }
        row->setCandidate(c);
        row->setDivider(c.id != candidates.last().id);
        kept.append(row);
        tellLinkOutcome(c, row);
    }
    // A row may be going because of its own button: it is deleted once that click is over.
    for (SourceUploadCandidateRow* r : std::as_const(m_rows)) {
        if (kept.contains(r))
            continue;
        m_rowsLayout->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    for (SourceUploadCandidateRow* r : std::as_const(kept))
        m_rowsLayout->removeWidget(r);
    for (int i = 0; i < kept.size(); ++i)
        m_rowsLayout->insertWidget(i, kept.at(i));
    m_rows = kept;
    m_list->setVisible(!m_rows.isEmpty());
    m_list->setFixedHeight(std::min(rowsHeight(), kListMaximumHeight));
    if (isVisible())
        refitAfterChange();
}

// A link is read from the web while the sheet stays: how that ended is told once, as its row
// shows it (a file's outcome the learner waits for at Finish).
void SourceUploadView::tellLinkOutcome(const SourceUploadCandidate& candidate, QWidget* row)
{
    if (!candidate.sourceURL || candidate.state == SourceUploadState::uploading || m_toldLinks.contains(candidate.id))
        return;
    m_toldLinks.insert(candidate.id);
    TovanAnnouncer::shared().announce(row, candidate.title + QStringLiteral(": ") + SourceUploadCandidateRow::statusText(candidate));
}

void SourceUploadView::addLink()
{
    async::detach(m_model->addURL());
}

void SourceUploadView::chooseFiles()
{
    if (!m_model || m_model->isUploading() || !m_chooseFiles)
        return;
    const QList<QUrl> urls = m_chooseFiles(this);
    // The keyboard comes back to the sheet the dialog stood over. Without a window manager the
    // X server hands it to the root window when the dialog goes, and on a busy machine nothing
    // else took it back now and then.
    if (isVisible() && isWindow())
        activateWindow();
    if (urls.isEmpty())
        return; // cancelled, or the picker failed: nothing to say
    m_focusAfterPick = true;
    async::detach(m_model->addFiles(urls));
    // Refused at once, nothing uploads and nothing refreshes the sheet.
    if (m_focusAfterPick && !m_model->isUploading())
        focusAfterPick();
}

void SourceUploadView::finishStep()
{
    if (!m_model || m_finished || !m_finish->isEnabled())
        return;
    m_finished = true;
    const QList<SourceProcessingInput> inputs = m_model->processingInputs();
    if (m_onFinish)
        m_onFinish(inputs);
    accept();
}

void SourceUploadView::reject()
{
    // Nothing closes the sheet while an upload runs.
    if (m_model && m_model->isUploading())
        return;
    QDialog::reject();
}

void SourceUploadView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (m_model && !event->isAutoRepeat())
            finishStep();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SourceUploadView::closeEvent(QCloseEvent* event)
{
    if (m_model && m_model->isUploading()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool SourceUploadView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_linkField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return in the link field adds the link and nothing else: never Finish.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            addLink();
            return true;
        }
    }
    return HostedSheet::eventFilter(watched, event);
}

QSize SourceUploadView::sheetSize() const
{
    return QSize(kWidth, sizeHint().expandedTo(minimumSize()).height());
}

int SourceUploadView::rowsHeight() const
{
    int height = 0;
    for (SourceUploadCandidateRow* r : m_rows)
        height += r->sizeHint().height();
    return height;
}

// The middle takes the height it needs, or what the window leaves it beside the header and the
// Finish row, and scrolls for the rest. Where it fits, the list keeps its cap and scrolls itself;
// where it scrolls, the list shows all its rows: one scroll bar, never two side by side, each
// taking the wheel in turn.
void SourceUploadView::fitToHost()
{
    if (!m_body)
        return;
    const QMargins margins = layout()->contentsMargins();
    QWidget* middle = m_body->widget();
    // Its wrapped notes are as tall as the sheet's width makes them.
    const int width = kWidth - margins.left() - margins.right();
    const auto wantedHeight = [&] {
        // Counted afresh, every nested row too: a part hidden before the sheet first showed was
        // still counted in its row, and the sheet, placed again once its window was made, moved
        // before it mapped (which openbox reports wrongly).
        middle->layout()->invalidate();
        middle->layout()->activate();
        return middle->hasHeightForWidth() ? middle->heightForWidth(width) : middle->sizeHint().height();
    };
    const int rows = rowsHeight();
    m_list->setFixedHeight(std::min(rows, kListMaximumHeight));
    int wanted = wantedHeight();
    int room = wanted;
    if (host() && isWindow()) {
        const int spacing = layout()->spacing();
        const int others = margins.top() + margins.bottom() + m_header->sizeHint().height()
                           + m_footer->sizeHint().height() + 2 * spacing;
        room = host()->height() - others;
    }
    if (wanted > room && rows > kListMaximumHeight) {
        m_list->setFixedHeight(rows);
        wanted = wantedHeight();
    }
    // A window too short for even a little of the middle still shows the top of the drop zone.
    m_body->setFixedHeight(std::max(std::min(wanted, room), std::min(wanted, 96)));
}

void SourceUploadView::refitAfterChange()
{
    if (host() && isWindow())
        placeOverHost();
    else {
        fitToHost();
        adjustSize();
    }
}

void SourceUploadView::showEvent(QShowEvent* event)
{
    HostedSheet::showEvent(event);
    if (m_linkField)
        m_linkField->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

} // namespace tovan
