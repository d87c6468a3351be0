/*
 * Builds one row of a workspace list from the variant in `row.value`. A workspace becomes a
 * row-wide button whose click passes its destination to the navigate callback; a placeholder
 * becomes an inert widget with a letter tile and two lines of text. The constructor does all of
 * this once and there are no setters, so changed data needs a new row. The visible caption and the
 * accessible name come from two free functions that take the same workspace and the same `now`,
 * which keeps their counts and ages in agreement.
 */
#include "home/view/HomeRecentWorkspaceRowView.h"

#include "foundation/CountedNoun.h"
#include "home/model/HomeDashboardLayout.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanTableRowButton.h"
#include "ui-kit/WidgetColorScheme.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {

// A capsule label: the inverted "Resume" or the quiet "Coming soon".
class Pill : public QLabel {
public:
    Pill(const QString& text, bool inverted, QWidget* parent) : QLabel(parent), m_inverted(inverted)
    {
        // Set ahead of the text, so QLabel never tries to detect rich text; paintEvent draws
        // text() as it stands and would show any markup raw.
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
        // These margins count towards the label's size hint and also shape the contentsRect() that
        // paintEvent centres the text in, so the capsule grows with them.
        setContentsMargins(11, 5, 11, 5);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up on each paint rather than stored, so a repaint after a scheme change picks up
        // the new colours.
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor fill = m_inverted ? TovanPalette::withAlpha(TovanPalette::color(SemanticColor::label, scheme), 0.92)
                                       : TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.08);
        p.fillPath(kit::capsule(QRectF(rect())), fill);
        p.setPen(m_inverted ? TovanPalette::color(SemanticColor::windowBackground, scheme)
                            : TovanPalette::color(SemanticColor::secondaryLabel, scheme));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }

private:
    bool m_inverted;
};

// The "W" tile of a placeholder.
class LetterTile : public QWidget {
public:
    // The same 34 is passed to the workspace row's artwork, so both kinds of row give their
    // leading picture equal room.
    explicit LetterTile(QWidget* parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 9),
                   TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.12));
        p.setPen(TovanPalette::color(SemanticColor::secondaryLabel, scheme));
        p.setFont(TovanFonts::font(TextStyle::headline));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("W"));
    }
};

// Makes the layout that both kinds of row share and installs it on `owner`, which then owns it.
// With a 34-wide tile the text column starts at 12 + 34 + 14 = 60 from the left; changing a number
// here moves both kinds together.
QHBoxLayout* rowLayout(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(14);
    return row;
}

} // namespace

HomeRecentWorkspaceRowView::HomeRecentWorkspaceRowView(const HomeRecentWorkspaceRow& row, HomeNavigate navigate,
                                                       QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Read once, so the caption and the accessible name cannot fall on different sides of an age
    // boundary.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The pointer looks into the caller's `row`, so it may be used while constructing but must not
    // be kept for later.
    if (const auto* workspace = std::get_if<HomeWorkspace>(&row.value)) {
        setObjectName(QStringLiteral("workspaceRow"));
        m_button = new TovanTableRowButton(TovanTableRowButtonStyle{0.055, 0.1, true}, this);
        m_button->setFocusPolicy(Qt::StrongFocus);
        m_button->setMinimumHeight(60);
        auto* content = rowLayout(m_button);
        auto* art = new WorkspaceOrbitArtwork(workspace->id, 34, m_button);
        // The artwork keeps its own hover; its press goes on to the row.
        content->addWidget(art);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        auto* name = new ToneLabel(workspace->name, SemanticColor::label, TovanFonts::font(TextStyle::headline), m_button);
        // Ignored takes the text's width out of the layout's minimum, so a long workspace name
        // cannot force the row, and the card around it, to grow wider. The caption below gets the
        // same treatment.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_caption = homeDashboard::workspaceCaption(*workspace, now);
        auto* caption = new ToneLabel(m_caption, SemanticColor::secondaryLabel, TovanFonts::font(TextStyle::caption), m_button);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(name);
        text->addWidget(caption);
        // The stretch gives the text column all the width that the artwork and the pill leave,
        // which also holds the pill at the right edge.
        content->addLayout(text, 1);
        content->addWidget(new Pill(QStringLiteral("Resume"), true, m_button));
        // Has to run after the labels are created, because findChildren sees only what exists by
        // now. Mouse events over them then go to the button underneath.
        for (QLabel* label : m_button->findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_button->setAccessibleName(homeDashboard::workspaceRowAccessibleName(*workspace, now));
        applyPointingHandCursor(m_button);
        // A value built here and copied into the lambda, since `row` may be gone by the time of a
        // click. `navigate` is copied too, and tested because calling an empty std::function
        // throws.
        const HomeDestination to = HomeDestination::workspace(workspace->id, workspace->name);
        connect(m_button, &QAbstractButton::clicked, this, [navigate, to] {
            if (navigate)
                navigate(to);
        });
        outer->addWidget(m_button);
        return;
    }
    // The return above keeps workspace rows away from this point; std::get would throw on a
    // variant holding anything but a placeholder. From here on m_button stays null and m_caption
    // empty, so users of button() must expect null.
    const auto& placeholder = std::get<HomeRecentWorkspaceRow::Placeholder>(row.value);
    setObjectName(QStringLiteral("placeholderRow"));
    auto* inert = new QWidget(this);
    auto* content = rowLayout(inert);
    content->addWidget(new LetterTile(inert));
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    // A position of 3 gives the title "Workspace 3" and, further down, the accessible name
    // "Workspace 3, coming soon".
    const QString title = QStringLiteral("Workspace ") + QString::number(placeholder.position);
    text->addWidget(new ToneLabel(title, SemanticColor::secondaryLabel, TovanFonts::font(TextStyle::headline), inert));
    text->addWidget(new ToneLabel(QStringLiteral("Not available yet"), SemanticColor::tertiaryLabel,
                                  TovanFonts::font(TextStyle::caption), inert));
    content->addLayout(text, 1);
    content->addWidget(new Pill(QStringLiteral("Coming soon"), false, inert));
    inert->setAccessibleName(title + QStringLiteral(", coming soon"));
    outer->addWidget(inert);
}

namespace homeDashboard {

// Joins three counts and the age, in that order, with a dot between neighbours; a count of zero is
// not left out here. `now` is a parameter so that the result depends on the arguments rather than
// on the clock.
QString workspaceCaption(const HomeWorkspace& w, const QDateTime& now)
{
    return QStringList{countedNoun(w.questionCount, QStringLiteral("question"), QStringLiteral("questions")),
                       countedNoun(w.sourceCount, QStringLiteral("source"), QStringLiteral("sources")),
                       countedNoun(w.notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks")),
                       homeAgeText(w.lastActivityAt, now)}
        .join(QStringLiteral(" · "));
}

// Uses the same helpers in the same order as workspaceCaption, but with commas and the words
// "Resume" and "active" to read as a sentence. A count added to one of the two belongs in the
// other as well.
QString workspaceRowAccessibleName(const HomeWorkspace& w, const QDateTime& now)
{
    return QStringLiteral("Resume ") + w.name + QStringLiteral(", ")
        + countedNoun(w.questionCount, QStringLiteral("question"), QStringLiteral("questions")) + QStringLiteral(", ")
        + countedNoun(w.sourceCount, QStringLiteral("source"), QStringLiteral("sources")) + QStringLiteral(", ")
        + countedNoun(w.notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks")) + QStringLiteral(", active ")
        + homeAgeText(w.lastActivityAt, now);
}

} // namespace homeDashboard

} // namespace tovan
