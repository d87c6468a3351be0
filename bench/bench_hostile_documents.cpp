// Hostile documents against the window: each file of tests/fixtures/hostile in the PDF page view,
// an ordinary page zoomed to 300-500 %, a drag over a page whose text is slow to read, texts in
// the text reader (a 512 KB line without a blank, 512 KB and 1 MB lines with blanks, an 800 KB text
// with carriage-return line ends, and 50 MB unless HOSTILE_SKIP_LARGE is set: first paint, the stall
// after it, a resize and a search), a quiz item of a 1 MB question or 10,000 choices on its card and
// in the practice-test screen, a transcript row of a 1 MB caption line
// (first paint, ten position ticks), a Markdown source of 550 KB of brackets without a blank in the
// reader, Markdown answers (5,000 and 20,000 styled runs, 1 MB of emphasis, 550 KB of brackets,
// 50,000 nested quotes, 3,000 nested list levels, a long generated answer of 2,000 blocks shown whole
// and scrolled to its end) in the Markdown view and a note's Markdown body
// (one 1 MB paragraph, 10,000 short paragraphs, a 10,000-item list) in the notes document (first
// paint, the stall after it, a resize), and a mind map with a 1 MB concept title (shown, then
// hovered).
// With HOSTILE_WAIT_LAYOUT set, a text's rows also wait until its background layout is through and
// give the peak then.
// For each: the longest the event loop went without answering (a 5 ms timer measures how late it
// fires; goal under 100 ms), this process's peak resident memory (goal under 500 MB; the helper's
// memory is its own) and how it ended (a page, a broken page, the text, a failure). Prints figures
// only:
//   bench_hostile_documents [mindmap | markdown | quiz | practice | pdf | text]   (those rows alone)
//   bench_hostile_documents notes   (huge Markdown in the notes view, the window painting itself)
//   bench_hostile_documents FILE…   (one's own PDF, text and Markdown files, each as those rows)
#include "HostileProbe.h"
#include "PaintWatch.h"
#include "TestPDF.h"

#include "OfflineCanvasRepository.h"
#include "QuizScreenSamples.h"
#include "foundation/FreedMemory.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizLabel.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapEdgesItem.h"
#include "mindmap/view/MindMapInspector.h"
#include "notes/view/NotesDocumentView.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/model/ValidatedSourceFile.h"
#include "sources/view/SourceTextDocumentLayout.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/YouTubeTranscriptList.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/NotesMarkdownLazyColumn.h"
#include "ui-kit/NotesMarkdownView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tovan;

namespace hostilebench {

using hostileprobe::peakResidentMB;

// Runs `start`, then turns the event loop until `done` (or 120 s), measuring how late a 5 ms timer
// fires: the longest stretch in which the window could not have answered input.
struct Probe {
    double worstLatencyMs = 0;
    double elapsedMs = 0;
    bool finished = false;
};
Probe probe(const std::function<void()>& start, const std::function<bool()>& done)
{
    Probe result;
    hostileprobe::GapTimer gaps;
    // Started from the loop, so that a start that blocks shows as latency too; never done before it.
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        start();
    });
    result.finished = QTest::qWaitFor([&] { return started && done(); }, 120000);
    result.worstLatencyMs = gaps.finish();
    result.elapsedMs = gaps.elapsedMs();
    return result;
}

void report(const char* name, const Probe& p, const QString& outcome)
{
    std::printf("%-34s worst latency %7.1f ms  took %8.1f ms  peak RSS %6.1f MB  %s\n", name, p.worstLatencyMs,
                p.elapsedMs, peakResidentMB(), qPrintable(p.finished ? outcome : QStringLiteral("did not end")));
    std::fflush(stdout);
}

void pdf(const char* name, const QByteArray& bytes)
{
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    std::shared_ptr<PDFRemoteDocument> document;
    bool opened = false;
    bool failed = false;
    auto opening = [&]() -> QCoro::Task<void> {
        try {
            document = co_await PDFRemoteDocument::open(bytes);
            view.setDocument(document);
            view.setScaleFactor(1.0);
            view.viewport()->update();
        } catch (...) {
            failed = true;
        }
        opened = true;
    };
    std::optional<QCoro::Task<void>> task;
    const Probe p = probe([&] { task.emplace(opening()); }, [&] {
        if (!opened)
            return false;
        if (failed)
            return true;
        view.viewport()->repaint();
        const bool broken = document->isPageBroken(0);
        return broken || (view.renderCount() > 0 && view.pendingTiles() == 0);
    });
    QString outcome = failed ? QStringLiteral("unreadable PDF") : QStringLiteral("page shown");
    if (document && document->isPageBroken(0))
        outcome = QStringLiteral("\"%1\"").arg(TovanPDFView::brokenPageText());
    report(name, p, outcome);
}

void pdf(const char* file)
{
    QFile in(QStringLiteral(TOVAN_FIXTURES_DIR "/hostile/") + QString::fromLatin1(file));
    in.open(QIODevice::ReadOnly);
    pdf(file, in.readAll());
}

// Shows `document` in `view` at 100 % until the tiles in view are drawn.
void showAtFullSize(TovanPDFView& view, const std::shared_ptr<PDFRemoteDocument>& document, const char* what)
{
    view.resize(900, 700);
    view.show();
    view.setDocument(document);
    view.setScaleFactor(1.0);
    if (!QTest::qWaitFor([&] {
            view.viewport()->repaint();
            return view.renderCount() > 0 && view.pendingTiles() == 0;
        }, 10000))
        std::printf("%s was not drawn\n", what);
}

// An ordinary page zoomed in steps to 300, 400 and 500 %: each step until the tiles in view are
// drawn, and whether the page stayed whole.
void pdfZoom()
{
    const auto document = PDFRemoteDocument::openNow(test::makePDF({{QStringLiteral("Light bends at the edge.")}}));
    TovanPDFView view;
    showAtFullSize(view, document, "the page at 100 %");
    for (const double scale : {3.0, 4.0, 5.0}) {
        const int before = view.renderCount();
        const Probe p = probe([&] { view.setScaleFactor(scale); }, [&] {
            view.viewport()->repaint();
            return document->isPageBroken(0) || (view.renderCount() > before && view.pendingTiles() == 0);
        });
        Probe scrolled = probe([&] { view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 300); },
                               [&] {
                                   view.viewport()->repaint();
                                   return view.pendingTiles() == 0;
                               });
        report(qPrintable(QStringLiteral("PDF page at %1 %, then a scroll").arg(int(scale * 100))),
               Probe{std::max(p.worstLatencyMs, scrolled.worstLatencyMs), p.elapsedMs + scrolled.elapsedMs,
                     p.finished && scrolled.finished},
               document->isPageBroken(0) ? QStringLiteral("\"%1\"").arg(TovanPDFView::brokenPageText())
                                         : QStringLiteral("page shown"));
    }
}

// A drag over a page whose text is slow to read (600 lines of 400 characters on a page 3,000 by
// 14,400 points): ten steps of the
// pointer 16 ms apart, then the release, until the selection of the last step is shown; and
// whether the page stayed drawn.
void pdfDrag()
{
    QStringList lines;
    for (int line = 0; line < 600; ++line)
        lines.append(QStringLiteral("Line %1 ").arg(line) + QString(392, u'x').replace(QStringLiteral("xxxx"), QStringLiteral("abc ")));
    const auto document = PDFRemoteDocument::openNow(test::makePDF({lines}, QSizeF(3000, 14400)));
    TovanPDFView view;
    showAtFullSize(view, document, "the slow-text page");
    const auto at = [&](int line, double x) {
        return view.viewRect(0, QRectF(test::pdfLineOrigin(line) + QPointF(x, 7), QSizeF(1, 1))).topLeft();
    };
    const auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(view.viewport(), &event);
    };
    int steps = 0;
    QTimer mover;
    mover.setInterval(16);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (++steps <= 10) {
            send(QEvent::MouseMove, at(steps, 200), Qt::LeftButton);
        } else {
            send(QEvent::MouseButtonRelease, at(10, 200), Qt::NoButton);
            mover.stop();
        }
    });
    const Probe p = probe([&] {
        send(QEvent::MouseButtonPress, at(0, 1), Qt::LeftButton);
        mover.start();
    }, [&] {
        view.viewport()->repaint();
        return document->isPageBroken(0)
               || (steps > 10 && view.currentSelection() && view.currentSelection()->text().contains(QStringLiteral("Line 10 ")));
    });
    // What one step costs when waited for, as each step of a drag once was.
    QElapsedTimer once;
    once.start();
    const bool answered = QCoro::waitFor(document->selectionAtLater(0, 0, 64)).has_value();
    const double onceMs = once.nsecsElapsed() / 1e6;
    report("PDF drag over a slow-text page", p,
           document->isPageBroken(0) ? QStringLiteral("\"%1\"").arg(TovanPDFView::brokenPageText())
                                     : QStringLiteral("page shown, %1 characters selected; one selection waited for: "
                                                      "%2 ms%3")
                                           .arg(view.currentSelection() ? view.currentSelection()->text().size() : 0)
                                           .arg(onceMs, 0, 'f', 0)
                                           .arg(answered ? QString() : QStringLiteral(" (no answer)")));
}

// Turns the event loop for `ms` more, for what the view does after its first paint (the rest of
// the layout runs in the background).
Probe settle(int ms)
{
    QElapsedTimer since;
    return probe([&] { since.start(); }, [&] { return since.isValid() && since.elapsed() >= ms; });
}

void text(const char* name, const QString& body, const QString& query, SourceKind kind = SourceKind::text)
{
    SourceTextReaderInputs inputs;
    inputs.kind = kind;
    inputs.content.sections.append({QStringLiteral("File"), body});
    std::unique_ptr<SourceTextReader> reader;
    const auto painted = [&] {
        if (!reader)
            return false;
        reader->repaint();
        return true;
    };
    const Probe first = probe(
        [&] {
            reader = std::make_unique<SourceTextReader>();
            reader->resize(900, 700);
            reader->show();
            reader->setInputs(inputs);
        },
        painted);
    const Probe after = settle(1500);
    Probe resized = probe([&] { reader->resize(640, 700); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    inputs.query = query;
    // Until the hits are in, wherever they are looked for.
    Probe searched = probe([&] { reader->setInputs(inputs); }, [&] { return !reader->isSearching() && painted(); });
    searched.worstLatencyMs = std::max(searched.worstLatencyMs, settle(500).worstLatencyMs);
    // A long text goes in a piece a turn: until all of it is in (the memory is the whole text's).
    const Probe filled = probe([] {}, [&] { return !reader->isFilling(); });
    // The background layout goes on after that, and what it keeps counts as much.
    if (qEnvironmentVariableIsSet("HOSTILE_WAIT_LAYOUT")) {
        const double atFill = peakResidentMB();
        auto* layout = qobject_cast<SourceTextDocumentLayout*>(reader->textView()->document()->documentLayout());
        const Probe laid = probe([] {}, [&] { return layout->isLaidOut(); });
        std::printf("%-34s peak RSS %6.1f MB when all in; laid out %6.1f s later (%5.1f ms)  peak RSS %6.1f MB%s\n", name,
                    atFill, laid.elapsedMs / 1000, laid.worstLatencyMs, peakResidentMB(), laid.finished ? "" : "  did not end");
    }
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms, search %7.1f ms"
                " (took %7.1f ms), all in after %6.1f s (%5.1f ms)  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                searched.worstLatencyMs, searched.elapsedMs, filled.elapsedMs / 1000, filled.worstLatencyMs,
                peakResidentMB(),
                !first.finished || !filled.finished ? "did not end"
                : reader->cutNotice().isEmpty()     ? "text shown"
                                                    : qPrintable(QStringLiteral("\"%1\"").arg(reader->cutNotice())));
    std::fflush(stdout);
}

// `content` in a resizable scroll area of `width` × 700, shown.
std::unique_ptr<QScrollArea> shownInScrollArea(QWidget* content, int width)
{
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->resize(width, 700);
    area->show();
    return area;
}

// Paints the scroll area and its content now; false until there is one.
bool paintedNow(QScrollArea* area)
{
    if (!area)
        return false;
    area->repaint();
    area->widget()->repaint();
    return true;
}

// One quiz item on its card in a scroll area, as the session shows it: first paint, the stall after
// it and a resize.
void quiz(const char* name, const QuizSessionItem& item)
{
    std::unique_ptr<QScrollArea> area;
    const auto painted = [&] { return paintedNow(area.get()); };
    const Probe first = probe(
        [&] {
            auto* card = new QuizItemCard({});
            card->showItem(item, std::nullopt);
            area = shownInScrollArea(card, 900);
        },
        painted);
    const Probe after = settle(1000);
    Probe resized = probe([&] { area->resize(640, 700); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    const auto* card = static_cast<QuizItemCard*>(area->widget());
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms"
                "  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                peakResidentMB(),
                first.finished ? qPrintable(QStringLiteral("shown; ") + card->cutNotices().join(QStringLiteral(" / ")))
                               : "did not end");
    std::fflush(stdout);
}

// One transcript row of a 1 MB caption line in the transcript list: first paint, then ten ticks of
// the playing position (each repaints the rows whose tint changes).
void transcript()
{
    YouTubeTranscript::Caption caption;
    caption.text = QStringLiteral("the lecture goes on ").repeated(52 * 1024);
    caption.end = 5;
    YouTubeTranscript::Caption next;
    next.id = 1;
    next.start = 200;
    next.end = 205;
    next.text = QStringLiteral("and ends.");
    std::unique_ptr<QScrollArea> area;
    YouTubeTranscriptList* list = nullptr;
    const Probe first = probe(
        [&] {
            list = new YouTubeTranscriptList;
            list->setRows({{{0, {caption}}, false}, {{1, {next}}, false}});
            area = shownInScrollArea(list, 600);
        },
        [&] { return paintedNow(area.get()); });
    int ticks = 0;
    const Probe ticking = probe(
        [&] {
            for (int i = 0; i < 10; ++i) {
                list->setCurrentParagraph(i % 2 == 0 ? std::optional<qint64>(0) : std::optional<qint64>(1));
                list->repaint();
                ++ticks;
            }
        },
        [&] { return ticks == 10; });
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), ten position ticks %7.1f ms worst, %7.1f ms in all"
                "  peak RSS %6.1f MB  %s\n",
                "transcript, one 1 MB caption line", first.worstLatencyMs, first.elapsedMs, ticking.worstLatencyMs,
                ticking.elapsedMs, peakResidentMB(),
                first.finished ? qPrintable(list->accessibleRowText(0).section(QChar(QChar::LineSeparator), 1))
                               : "did not end");
    std::fflush(stdout);
}

// `piece` again and again up to `length` units at least.
QString repeatedText(const QString& piece, qsizetype length)
{
    QString out;
    out.reserve(length + piece.size());
    while (out.size() < length)
        out += piece;
    return out;
}

// A multiple-choice item of a 1 MB question.
QuizSessionItem longQuestionItem()
{
    QuizSessionItem item;
    item.type = QuizItemType::multipleChoice;
    item.question = repeatedText(QStringLiteral("Why does light bend "), 1024 * 1024);
    item.choices = {QStringLiteral("Refraction"), QStringLiteral("Reflection")};
    return item;
}

// A multiple-choice item of 10,000 choices.
QuizSessionItem manyChoicesItem()
{
    QuizSessionItem item;
    item.type = QuizItemType::multipleChoice;
    item.question = QStringLiteral("Which of these bends light?");
    for (int i = 0; i < 10000; ++i)
        item.choices.append(QStringLiteral("Choice number %1, a lens of some kind").arg(i));
    return item;
}

// The quiz rows: an item of a 1 MB question, and one of 10,000 choices.
void quizzes()
{
    quiz("quiz, one 1 MB question", longQuestionItem());
    quiz("quiz, 10,000 choices", manyChoicesItem());
}

// The practice-test screen over a test of two items like `item`: first paint, the stall after it, a
// resize, and "Next" onto the second item until its rows are all in.
void practice(const char* name, const QuizSessionItem& item)
{
    using namespace quizscreensamples;
    Rig rig;
    rig.loadWith(snapshotOf());
    QuizAttemptSessionResponse session = practiceSessionOf(kAttempt, 2);
    for (QuizSessionItem& shown : session.items) {
        shown.type = item.type;
        shown.question = item.question;
        shown.choices = item.choices;
    }
    std::unique_ptr<PracticeTestSessionView> view;
    const auto painted = [&] {
        if (!view)
            return false;
        view->repaint();
        return true;
    };
    const Probe first = probe(
        [&] {
            rig.model->applySession(session);
            view = std::make_unique<PracticeTestSessionView>(rig.model.get(), &rig.clock);
            view->resize(1000, 760);
            view->show();
        },
        painted);
    const Probe after = settle(1000);
    Probe resized = probe([&] { view->resize(700, 600); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    view->resize(1000, 760);
    settle(300);
    bool moved = false;
    Probe next = probe(
        [&] {
            view->nextButton()->click();
            moved = true;
        },
        [&] {
            if (!moved || rig.model->currentIndex() != 1 || view->isMakingChoices())
                return false;
            view->repaint();
            return true;
        });
    next.worstLatencyMs = std::max(next.worstLatencyMs, settle(500).worstLatencyMs);
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms, next %7.1f ms"
                "  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                next.worstLatencyMs, peakResidentMB(),
                first.finished && next.finished
                    ? qPrintable(QStringLiteral("shown, %1 rows; ").arg(view->choiceRows().size())
                                 + view->cutNoticeLabel()->text().replace(u'\n', QStringLiteral(" / ")))
                    : "did not end");
    std::fflush(stdout);
}

// The practice-test rows: an item of a 1 MB question, and one of 10,000 choices.
void practices()
{
    practice("practice test, one 1 MB question", longQuestionItem());
    practice("practice test, 10,000 choices", manyChoicesItem());
}

// What the Markdown view says it cut for the screen, or that it showed all.
QString markdownOutcome(const QWidget* shown)
{
    QStringList notices;
    for (const QLabel* label : shown->findChildren<QLabel*>(QStringLiteral("markdownCutNotice")))
        notices.append(label->text());
    return notices.isEmpty() ? QStringLiteral("shown whole") : QStringLiteral("shown; ") + notices.join(QStringLiteral(" / "));
}

// `make`'s widget in a scroll area of 900 × 700: first paint, the stall after it and a resize. With
// `loopPaints` the window paints itself and a step ends once the event loop has painted inside the
// area; otherwise each step paints the area at once.
void markdownRow(const char* name, const std::function<QWidget*()>& make, bool loopPaints = false)
{
    std::unique_ptr<QScrollArea> area;
    hostileprobe::PaintWatch paints([&](QWidget* widget) { return area && area->isAncestorOf(widget); });
    int paintsBefore = 0;
    const auto painted = [&] { return loopPaints ? paints.count() > paintsBefore : paintedNow(area.get()); };
    const Probe first = probe([&] { area = shownInScrollArea(make(), 900); }, painted);
    const Probe after = settle(1000);
    Probe resized = probe([&] {
        paintsBefore = paints.count();
        area->resize(640, 700);
    }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms"
                "  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                peakResidentMB(), first.finished ? qPrintable(markdownOutcome(area->widget())) : "did not end");
    std::fflush(stdout);
}

// A long generated answer: `blocks` blocks of ordinary paragraphs (some emphasis, code and a link),
// four-item lists and short code blocks, about 500 characters each.
QString generatedAnswer(int blocks)
{
    QStringList parts;
    for (int i = 0; i < blocks; ++i) {
        switch (i % 5) {
        case 2:
            parts << QStringLiteral("- The first point of step %1, said plainly in one line of text.\n"
                                    "- The second point, with **a strong word** and `a code span` in it.\n"
                                    "- A third point that runs on a little longer, so that it wraps at a narrow width.\n"
                                    "- The last point of the list, which refers back to [the source](https://example.org/%1).\n"
                                    "- And one more point, as generated answers tend to add, repeating what was said above.")
                         .arg(i);
            break;
        case 4:
            parts << QStringLiteral("```\nfor (int k = 0; k < %1; ++k) {\n    total += weights[k] * values[k];\n"
                                    "    if (total > limit)\n        break;\n    // keep the running mean for the report below\n"
                                    "    means.push_back(total / (k + 1));\n}\nreturn total / %1;\n```")
                         .arg(i + 1);
            break;
        default:
            parts << QStringLiteral("Step %1. Light travels more slowly in glass than in air, so a ray that meets the "
                                    "surface at an angle bends towards the normal: this is *refraction*, described by "
                                    "**Snell's law**, n1 sin θ1 = n2 sin θ2. The same reasoning explains why a straw in a "
                                    "glass of water looks broken, why lenses focus, and why the sky near the horizon "
                                    "shows the sun a little after it has in fact set. See `refractiveIndex()` and "
                                    "[a longer account](https://example.org/optics/%1) for the derivation. Where the ray goes "
                                    "from glass back into air at too steep an angle, no refracted ray exists at all and the "
                                    "light is reflected whole, which is how an optical fibre keeps its signal inside.")
                         .arg(i);
        }
    }
    return parts.join(QStringLiteral("\n\n"));
}

// The answer in the Markdown view in a scroll area of 900 × 700, first shown, then scrolled to its
// end a screen at a time, then the end reached at once from the top: the worst gap of each, and the
// last block's text once the scroll is at the end.
void longAnswer(const char* name, const QString& markdown)
{
    std::unique_ptr<QScrollArea> area;
    NotesMarkdownView* view = nullptr;
    const auto painted = [&] { return paintedNow(area.get()); };
    const Probe first = probe([&] {
        view = new NotesMarkdownView(markdown, true, QApplication::font());
        area = shownInScrollArea(view, 900);
    }, painted);
    const Probe after = settle(1000);
    QScrollBar* bar = area->verticalScrollBar();
    int pages = 0;
    const Probe paging = probe([] {}, [&] {
        if (bar->value() >= bar->maximum())
            return true;
        bar->setValue(bar->value() + bar->pageStep());
        area->repaint();
        ++pages;
        return false;
    });
    bar->setValue(0);
    settle(200);
    const Probe jump = probe([&] { bar->setValue(bar->maximum()); }, [&] {
        area->repaint();
        if (bar->value() >= bar->maximum())
            return true;
        bar->setValue(bar->maximum());
        return false;
    });
    Probe resized = probe([&] { area->resize(640, 700); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    const auto* column = view->column();
    const QWidget* last = column ? column->partView(column->partCount() - 1) : nullptr;
    const auto* lastText = last ? last->findChild<QLabel*>(QStringLiteral("codeText")) : nullptr;
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, %d pages to the end %7.1f ms worst "
                "(%.1f s), the end at once %7.1f ms, resize %7.1f ms  peak RSS %6.1f MB  %s, %lld characters, "
                "the last block %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, pages, paging.worstLatencyMs,
                paging.elapsedMs / 1000, jump.worstLatencyMs, resized.worstLatencyMs, peakResidentMB(),
                qPrintable(markdownOutcome(view)), qlonglong(markdown.size()),
                lastText ? qPrintable(QStringLiteral("made: \"%1\"").arg(lastText->text().section(QLatin1Char('\n'), -1)))
                         : "not made");
    std::fflush(stdout);
}

// Markdown as an answer shows it.
void markdownAnswer(const char* name, const QString& markdown, bool loopPaints = false)
{
    markdownRow(name, [&] { return new NotesMarkdownView(markdown, true, QApplication::font()); }, loopPaints);
}

// Markdown as the body of the one open note of a notes document.
void noteBody(const char* name, const QString& markdown, bool loopPaints = false)
{
    WorkspaceLearningRecord record;
    record.canvasID = QUuid::createUuid();
    record.canvasTitle = QStringLiteral("Hostile");
    NoteBlock block;
    block.id = QUuid::createUuid();
    block.canvasID = record.canvasID;
    block.kind = NoteBlockKind::section;
    block.title = QStringLiteral("A long note");
    block.bodyMarkdown = markdown;
    record.blocks.append(block);
    markdownRow(name, [&] {
        return new NotesDocumentView({record}, std::nullopt, [](const QUuid&) { return true; }, {}, {});
    }, loopPaints);
}

// Huge Markdown in the notes view, the window painting itself: 100,000 headings, one 10 MB code
// fence and 100,000 reference links (a link line and a definition line each), as a note's body and
// as an answer; the same texts as a Markdown source in the reader for comparison.
void hugeMarkdowns()
{
    QString headings;
    for (int n = 1; n <= 100000; ++n)
        headings += QStringLiteral("# Heading %1\n").arg(n);
    const QString fence = QStringLiteral("```\n")
                          + repeatedText(QStringLiteral("    total += weights[k] * values[k]; // the running mean\n"),
                                         10 * 1000 * 1000)
                          + QStringLiteral("```\n");
    QString links;
    for (int n = 1; n <= 100000; ++n)
        links += QStringLiteral("See [reference %1][r%1].\n").arg(n);
    for (int n = 1; n <= 100000; ++n)
        links += QStringLiteral("[r%1]: https://example.org/notes/%1\n").arg(n);
    markdownAnswer("Markdown, an ordinary answer", generatedAnswer(6), true);
    const std::pair<const char*, const QString*> texts[] = {
        {"100,000 headings", &headings}, {"one 10 MB code fence", &fence}, {"100,000 reference links", &links}};
    for (const auto& [name, markdown] : texts) {
        noteBody(qPrintable(QStringLiteral("note, %1").arg(QLatin1String(name))), *markdown, true);
        markdownAnswer(qPrintable(QStringLiteral("answer, %1").arg(QLatin1String(name))), *markdown, true);
    }
    for (const auto& [name, markdown] : texts)
        text(qPrintable(QStringLiteral("reader, %1").arg(QLatin1String(name))), *markdown, QStringLiteral("reference"),
             SourceKind::markdown);
}

void markdowns()
{
    const auto repeated = repeatedText;
    // The yardstick, shown the same way under the same load: an ordinary answer of six blocks.
    markdownAnswer("Markdown, an ordinary answer", generatedAnswer(6));
    for (const int runs : {5000, 20000}) {
        QString source;
        for (int i = 0; i < runs / 2; ++i)
            source += QStringLiteral("**bold%1** plain ").arg(i);
        markdownAnswer(qPrintable(QStringLiteral("Markdown, %1 styled runs").arg(runs)), source);
    }
    markdownAnswer("Markdown, 1 MB of emphasis", repeated(QStringLiteral("*ab* c "), 1024 * 1024));
    const QString brackets = repeated(QStringLiteral("[(<[a](b"), 550 * 1024);
    markdownAnswer("Markdown, 550 KB of brackets", brackets);
    markdownAnswer("Markdown, 50,000 nested quotes", QStringLiteral("> ").repeated(50000) + QStringLiteral("deep"));
    QString levels;
    for (int i = 0; i < 3000; ++i)
        levels += QString(2 * i, QLatin1Char(' ')) + QStringLiteral("- level %1\n").arg(i);
    markdownAnswer("Markdown, 3,000 nested list levels", levels);
    longAnswer("Markdown, a long generated answer", generatedAnswer(2000));
    QString paragraphs;
    for (int i = 0; i < 10000; ++i)
        paragraphs += QStringLiteral("Paragraph %1.\n\n").arg(i);
    noteBody("note, 10,000 short paragraphs", paragraphs);
    noteBody("note, one 1 MB paragraph", repeated(QStringLiteral("light bends "), 1024 * 1024));
    QString items;
    for (int i = 0; i < 10000; ++i)
        items += QStringLiteral("- item %1 of the list\n").arg(i);
    noteBody("note, a 10,000-item list", items);
    // Last, as it took minutes before: an address that every closing bracket after it might still
    // belong to, in the reader.
    text("Markdown source, 550 KB brackets",
         QStringLiteral("Read https://example.org/page") + repeated(QStringLiteral(")]"), 550 * 1024),
         QStringLiteral("page"), SourceKind::markdown);
}

// The mind-map screen over `count` concepts under one parent, shown until laid out and painted;
// then the parent brought into view at zoom 1 and painted (the curves to every child start there).
// With `longTitle` the second concept is titled with 1 MB, and the pointer is moved onto it until its
// hover card is painted.
void mindMap(const char* name, int count, bool longTitle)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
    pictures::OfflineCanvasRepository repository;
    NotebookCanvasModel notebook(QUuid::createUuid(), std::nullopt, std::nullopt, repository);
    QList<CanvasPrinciple> principles;
    for (int i = 0; i < count; ++i) {
        CanvasPrinciple p;
        p.id = QUuid::createUuid();
        if (i > 0)
            p.parentId = principles.first().id;
        p.title = longTitle && i == 2 ? QStringLiteral("energy is conserved ").repeated(52 * 1024)
                                      : QStringLiteral("Concept %1").arg(i);
        p.position = i;
        principles.append(p);
    }
    notebook.setPrinciples(principles);
    std::unique_ptr<FirstPrinciplesMindMapScreen> screen;
    const Probe shown = probe(
        [&] {
            FirstPrinciplesMindMapScreen::Inputs in;
            in.accountID = QUuid::createUuid();
            in.notebookModel = &notebook;
            in.defaults = &defaults;
            screen = std::make_unique<FirstPrinciplesMindMapScreen>(std::move(in));
            screen->resize(1200, 800);
            screen->show();
        },
        [&] {
            if (!screen || screen->model().isLayoutPending() || screen->model().layout().points.isEmpty())
                return false;
            screen->repaint();
            return true;
        });
    report(name, shown, QStringLiteral("map shown"));
    if (!shown.finished)
        return;
    FirstPrinciplesMindMapViewModel& model = screen->model();
    model.clearError();
    const auto centreOn = [&](const QUuid& id) {
        const MindMapLayoutPoint point = model.layout().points.value(id);
        CanvasViewport v;
        v.offset = {600 - point.anchor.x, 400 - point.anchor.y};
        model.setViewport(v);
    };
    bool painted = false;
    const Probe parent = probe(
        [&] {
            centreOn(principles.first().id);
            screen->repaint();
            painted = true;
        },
        [&] { return painted; });
    report("  its parent in view at zoom 1", parent, QStringLiteral("painted"));
    if (!longTitle) {
        // Steps of a zoom about the middle of the view, then of a pan, each left to rest until the
        // curves are drawn anew for it (the map scales its last picture while the zoom moves).
        const auto steps = [&](const char* what, const QList<std::function<void(CanvasViewport&)>>& moves) {
            qsizetype next = 0;
            QElapsedTimer since;
            const auto step = [&] {
                CanvasViewport v = model.viewport();
                moves[next++](v);
                model.setViewport(v);
                screen->repaint();
                since.restart();
            };
            const Probe p = probe(step, [&] {
                if (since.elapsed() < MindMapEdgesItem::settleMilliseconds + 60)
                    return false;
                if (next == moves.size())
                    return true;
                step();
                return false;
            });
            report(what, p, QStringLiteral("painted"));
        };
        QList<std::function<void(CanvasViewport&)>> zooms;
        for (const double factor : {1.3, 1.3, 1.3, 0.6, 0.6, 0.6, 0.6, 1.6})
            zooms.append([factor](CanvasViewport& v) { v.zoomBy(factor, QPointF(600, 400)); });
        steps("  zoom 1 to 2.2 to 0.3 to 0.48", zooms);
        QList<std::function<void(CanvasViewport&)>> pans;
        for (int i = 0; i < 8; ++i)
            pans.append([i](CanvasViewport& v) { v.offset.y += i < 4 ? -300 : 300; });
        steps("  eight pans of 300 points", pans);
        return;
    }
    centreOn(principles[2].id);
    QTest::qWait(50);
    const QPointF target = mindMapHover::nodeScreenFrame(model.layout().points.value(principles[2].id), model.viewport()).center();
    bool hovered = false;
    const Probe hover = probe(
        [&] {
            screen->pointerMoved(target);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            screen->hoverCard()->repaint();
            hovered = true;
        },
        [&] { return hovered; });
    report("  hover onto it", hover,
           screen->hoverCard()->isVisible() ? QStringLiteral("hover card shown") : QStringLiteral("no hover card"));
}

void mindMaps()
{
    mindMap("mind map, one 1 MB concept title", 4, true);
    mindMap("mind map, 1,000 children", 1001, false);
    mindMap("mind map, 10,000 children", 10001, false);
}

// The learner's own files, each through the view its kind picks as an upload's would (PDF, text,
// Markdown), measured and printed as the rows above; a text is searched for its first word.
void ownFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const auto type = ValidatedSourceFile::acceptedTypes().constFind(QFileInfo(path).suffix().toLower());
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            std::printf("%-34s cannot be read\n", qPrintable(name));
            continue;
        }
        if (type == ValidatedSourceFile::acceptedTypes().cend()
            || (type->kind != SourceKind::pdf && type->kind != SourceKind::text && type->kind != SourceKind::markdown)) {
            std::printf("%-34s is no PDF, text or Markdown file (by its name): left out\n", qPrintable(name));
            continue;
        }
        const QByteArray bytes = in.readAll();
        if (type->kind == SourceKind::pdf) {
            pdf(qPrintable(name), bytes);
            continue;
        }
        const QString body = QString::fromUtf8(bytes);
        static const QRegularExpression word(QStringLiteral("\\w{3,}"), QRegularExpression::UseUnicodePropertiesOption);
        const QString query = word.match(body.left(65536)).captured(0);
        text(qPrintable(name), body, query.isEmpty() ? QStringLiteral("a") : query, type->kind);
    }
}

} // namespace hostilebench

int main(int argc, char** argv)
{
    memory::handBackLargeBlocks(); // as the application's main() does
    using namespace hostilebench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // `bench_hostile_documents mindmap` runs the mind-map rows alone, `markdown` the Markdown rows,
    // `quiz` the quiz items, `practice` the practice-test items, `pdf` the PDF rows, `text` the texts;
    // any other arguments are files of one's own, measured instead of the built-in cases.
    const QStringList words{"mindmap", "markdown", "quiz", "practice", "pdf", "text", "notes"};
    if (argc > 1 && !words.contains(QString::fromLocal8Bit(argv[1]))) {
        ownFiles(QCoreApplication::arguments().mid(1));
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "mindmap") {
        mindMaps();
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "markdown") {
        markdowns();
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "notes") {
        hugeMarkdowns();
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "quiz") {
        quizzes();
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "practice") {
        practices();
        return 0;
    }
    const bool textsOnly = argc > 1 && QByteArray(argv[1]) == "text";
    if (!textsOnly) {
        // What a helper costs before anything else: started, and a one-page document opened in it.
        const QByteArray one = test::makePDF({{QStringLiteral("One page.")}});
        QList<double> starts;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            const auto document = PDFRemoteDocument::openNow(one);
            starts.append(timer.nsecsElapsed() / 1e6);
        }
        std::sort(starts.begin(), starts.end());
        std::printf("helper started and a one-page PDF opened in it: median %.1f ms (goal 50 for the start)\n",
                    starts.at(starts.size() / 2));
    }
    if (!textsOnly) {
        for (const char* file : {"form-cycle.pdf", "page-tree-cycle.pdf", "flate-bomb.pdf", "huge-page.pdf"})
            pdf(file);
        pdfZoom();
        pdfDrag();
    }
    if (argc > 1 && QByteArray(argv[1]) == "pdf")
        return 0;
    const auto repeated = repeatedText;
    text("text, one 512 KB line, no blank", repeated(QStringLiteral("Zm9vYmFyYmF6cXV4"), 512 * 1024),
         QStringLiteral("bar"));
    text("text, one 512 KB line", repeated(QStringLiteral("light bends "), 512 * 1024), QStringLiteral("bends"));
    text("text, one 1 MB line", repeated(QStringLiteral("light bends "), 1024 * 1024), QStringLiteral("bends"));
    text("text, 800 KB with CR line ends",
         repeated(QStringLiteral("An old-style line of text ends with a carriage return.\r"), 800 * 1024),
         QStringLiteral("carriage"));
    if (!textsOnly) {
        quizzes();
        practices();
    }
    if (!textsOnly) {
        transcript();
        markdowns();
        mindMaps();
    }
    // Last, as its peak memory would stand over every row after it.
    if (!qEnvironmentVariableIsSet("HOSTILE_SKIP_LARGE"))
        text("text, 50 MB",
             repeated(QStringLiteral("A line of an ordinary book, with nothing in it to look at twice.\n"),
                      50 * 1000 * 1000),
             QStringLiteral("twice"));
    return 0;
}
