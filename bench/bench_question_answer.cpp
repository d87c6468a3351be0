// How long the answer body takes to follow a streamed answer: a 20,000-character answer arrives in
// deltas of about 60 characters, and after each one the body is given the new text and laid out
// (QuestionAnswerContent::setValues, then the layout for the card's answer column). Prints the
// median, 95th percentile and slowest delta over the last quarter of the stream, where the text is
// longest, as wall time and as the main thread's processor time (the latter is what to read on a
// busy machine). Goal: at most 8 ms per delta.
//   bench_question_answer

#include "canvas/view/question/QuestionAnswerContent.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace tovan;

namespace questionanswerbenchclock {
double threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
} // namespace questionanswerbenchclock

namespace questionanswerbench {

QString streamedText(int length)
{
    // Paragraphs of a few sentences with some inline Markdown, and a list now and then.
    const QString sentence = QStringLiteral("Light of **shorter** wavelength is scattered much more strongly than *longer* "
                                            "wavelengths, which is why the sky looks blue. ");
    QString out;
    int paragraph = 0;
    while (out.size() < length) {
        for (int i = 0; i < 3; ++i)
            out += sentence;
        out += QStringLiteral("\n\n");
        if (++paragraph % 4 == 0)
            out += QStringLiteral("- one point\n- another point with `code`\n\n");
    }
    out.truncate(length);
    return out;
}

} // namespace questionanswerbench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
    TovanPalette::apply(ColorScheme::light);

    const QString full = questionanswerbench::streamedText(20000);
    CanvasQuestion question;
    question.id = QUuid::createUuid();
    question.questionText = QStringLiteral("Why is the sky blue?");
    question.answerStatus = CanvasAnswerStatus::streaming;

    QuestionAnswerContent content(question, {}, QString(), std::nullopt, QuestionAnswerLens::answer, 1.0, 19, 300, {}, {});
    content.resize(680, 600);
    content.show();
    QApplication::processEvents();

    std::vector<double> millis;
    std::vector<double> cpu;
    constexpr int kDelta = 60;
    for (int end = kDelta; end <= full.size(); end += kDelta) {
        const QString soFar = full.left(end);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = questionanswerbenchclock::threadMillis();
        content.setValues(question, {}, soFar, std::nullopt, QuestionAnswerLens::answer);
        const int height = content.heightForWidth(680);
        content.resize(680, height);
        content.layout()->activate();
        millis.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(questionanswerbenchclock::threadMillis() - cpuStart);
    }
    const auto report = [](const char* what, const std::vector<double>& all) {
        std::vector<double> tail(all.end() - qsizetype(all.size() / 4), all.end());
        std::sort(tail.begin(), tail.end());
        std::printf("answer body per delta (%s), last quarter of a 20,000-character stream (%zu deltas): median %.2f ms, "
                    "95th %.2f ms, slowest %.2f ms (goal ≤ 8 ms)\n",
                    what, tail.size(), tail[tail.size() / 2], tail[size_t(tail.size() * 0.95)], tail.back());
    };
    report("wall", millis);
    report("processor", cpu);
    return 0;
}
