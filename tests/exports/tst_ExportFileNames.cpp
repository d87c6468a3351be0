/*
 * Pins down how export file names are made and cleaned, as tables of input and expected text. The
 * functions build on each other: exportSlug supplies the stem of the default study guide and deck
 * names, sanitizedExportFileName cleans a name from elsewhere, acceptedExportFileName adds a check
 * of the extension, and contentDispositionFileName takes a name out of a response header and holds
 * it to the same rules. When a name can't be used, the result is a fallback and not an error.
 */
#include "TestRegistry.h"

#include "backend/client/ExportFileNames.h"

#include <QTest>

using namespace tovan;
using namespace tovan::exportFileNames;

namespace {
// Counts pieces, not QChars: a piece may be several UTF-16 units long, as the thumb with a skin
// tone is.
QString repeated(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}
} // namespace

class ExportFileNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        // A run of separators gives one hyphen: both ": " and " & " shrink to "-".
        QTest::newRow("punctuation and spaces") << "Biology 101: Cells & Tissues" << "biology-101-cells-tissues";
        QTest::newRow("diacritics") << "Café Crème" << "cafe-creme";
        QTest::newRow("full-width latin") << QString::fromUtf8("ＢＩＯ １０１") << "bio-101";
        // Folding removes accents and full-width forms but doesn't expand letters: the sharp s is
        // not turned into "ss", and the ligature in the next row is not split.
        QTest::newRow("sharp s stays") << QString::fromUtf8("Straße") << QString::fromUtf8("straße");
        QTest::newRow("ligature stays") << QString::fromUtf8("ﬁle") << QString::fromUtf8("ﬁle");
        QTest::newRow("cyrillic") << QString::fromUtf8("Биология Клетки") << QString::fromUtf8("биология-клетки");
        QTest::newRow("japanese") << QString::fromUtf8("生物学・細胞") << QString::fromUtf8("生物学-細胞");
        // Devanagari vowel signs are combining marks, not letters. Dropping marks wholesale, as
        // suits the accent in "Café", would damage these words.
        QTest::newRow("devanagari vowel signs stay") << QString::fromUtf8("हिंदी नोट्स") << QString::fromUtf8("हिंदी-नोट्स");
        // An emoji counts as a separator, so the words on either side don't run together.
        QTest::newRow("emoji split") << QString::fromUtf8("Cells🧬Tissues") << "cells-tissues";
        QTest::newRow("empty") << "" << "tovan";
        // Input with no letter or digit leaves nothing to build a slug from and gets the same
        // "tovan" as empty input.
        QTest::newRow("all punctuation") << "?!… —" << "tovan";
        QTest::newRow("leading and trailing separators") << "--a--b--" << "a-b";
    }
    void slug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(exportSlug(name), slug);
    }

    void defaultNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<StudyGuideExportFormat>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf") << "Biology" << StudyGuideExportFormat::pdf << "biology-study-guide.pdf";
        QTest::newRow("markdown") << "tovan" << StudyGuideExportFormat::markdown << "tovan-study-guide.md";
        // Notion and Google Docs change the middle of the name as well as the extension, because
        // what is saved is a .zip or a .docx.
        QTest::newRow("notion") << "tovan" << StudyGuideExportFormat::notion << "tovan-notion-import.zip";
        QTest::newRow("google docs") << "tovan" << StudyGuideExportFormat::googleDocs << "tovan-google-docs.docx";
        QTest::newRow("nameless workspace") << "***" << StudyGuideExportFormat::pdf << "tovan-study-guide.pdf";
    }
    void defaultNames()
    {
        QFETCH(QString, name);
        QFETCH(StudyGuideExportFormat, format);
        QFETCH(QString, expected);
        QCOMPARE(defaultStudyGuideFileName(name, format), expected);
    }

    void deckNames()
    {
        // The slugs of the workspace and the notebook are joined by a hyphen.
        QCOMPARE(ankiDeckFileName("Biology 101", QString("Cells & Tissues")), "biology-101-cells-tissues.apkg");
        QCOMPARE(ankiDeckFileName("Biology 101", std::nullopt), "biology-101.apkg");
        QCOMPARE(ankiDeckFileName("", std::nullopt), "tovan.apkg");
        // A workspace name that yields no slug is left out when there is a notebook name: the
        // result is "cells.apkg", not "tovan-cells.apkg". The default stem appears only when both
        // parts are missing.
        QCOMPARE(ankiDeckFileName("!!", QString("Cells")), "cells.apkg");
    }

    void sanitized_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "notes.md" << "notes.md";
        QTest::newRow("trimmed") << " \n notes.md\t" << "notes.md";
        QTest::newRow("last component") << "../../notes.md" << "notes.md";
        // Trailing slashes must go before the last component is taken; otherwise the part after
        // the final slash would be empty and the fallback would be used.
        QTest::newRow("trailing slashes ignored") << "a/b/notes.md//" << "notes.md";
        QTest::newRow("colon") << "report:final.pdf" << "report-final.pdf";
        QTest::newRow("backslash") << "a\\b.pdf" << "a-b.pdf";
        // The literal is split because a hex escape takes as many hex digits as follow it: "\x01b"
        // would be read as one character with the value 0x1b.
        QTest::newRow("control character") << QString("a\x01" "b.pdf") << "a-b.pdf";
        // U+200B is an invisible format character. It is replaced by a hyphen, not dropped, like
        // the control character above.
        QTest::newRow("format character") << QString::fromUtf8("a\u200Bb.pdf") << "a-b.pdf";
        QTest::newRow("empty") << "" << "fallback.pdf";
        QTest::newRow("only slashes") << "///" << "fallback.pdf";
        QTest::newRow("dot") << "." << "fallback.pdf";
        // Trimming comes before the check for dots: " .. " becomes "..", which names a parent
        // folder and can't be a file name.
        QTest::newRow("dot dot") << " .. " << "fallback.pdf";
        // Here the last component itself is "..", so the check has to follow the removal of the
        // folders as well.
        QTest::newRow("dots in a folder") << "x/.." << "fallback.pdf";
        // 176 letters and 4 for ".pdf" make exactly 180, the longest name kept whole.
        QTest::newRow("180 latin characters kept") << repeated("a", 176) + ".pdf" << repeated("a", 176) + ".pdf";
        // 181 ASCII letters take only 181 bytes, well under 255, so here the character limit makes
        // the cut.
        QTest::newRow("181 cut to 180") << repeated("a", 181) << repeated("a", 180);
        // 180 CJK characters are 540 bytes: cut to 85 characters (255 bytes).
        QTest::newRow("cjk cut to 255 bytes") << repeated(QString::fromUtf8("細"), 180) << repeated(QString::fromUtf8("細"), 85);
        // A thumb with a skin tone is one character of 8 bytes: never split, 31 fit.
        QTest::newRow("emoji cut whole")
            << repeated(QString::fromUtf8("👍🏽"), 40) << repeated(QString::fromUtf8("👍🏽"), 31);
        // The joiner inside an emoji sequence is a format character like any other.
        QTest::newRow("zero-width joiner replaced") << QString::fromUtf8("👩‍🔬.pdf") << QString::fromUtf8("👩-🔬.pdf");
    }
    void sanitized()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString result = sanitizedExportFileName(name, "fallback.pdf");
        QCOMPARE(result, expected);
        // Checked for each row, whatever its expected text: 255 bytes is the usual limit for one
        // file name on Linux file systems, and it counts UTF-8 bytes, not characters.
        QVERIFY(result.toUtf8().size() <= 255);
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same extension") << "guide.pdf" << "tovan-study-guide.pdf" << "guide.pdf";
        // Extensions are compared without regard to case, and the candidate keeps its own
        // spelling.
        QTest::newRow("extension in capitals") << "DECK.APKG" << "tovan.apkg" << "DECK.APKG";
        QTest::newRow("other extension") << "deck.zip" << "tovan.apkg" << "tovan.apkg";
        QTest::newRow("no extension") << "deck" << "tovan.apkg" << "tovan.apkg";
        // A leading dot alone doesn't start an extension: ".apkg" is a hidden file's name with
        // none, so it fails the check.
        QTest::newRow("only a leading dot") << ".apkg" << "tovan.apkg" << "tovan.apkg";
        // A fallback without an extension gives nothing to match, so even a reasonable candidate
        // loses to it.
        QTest::newRow("fallback without extension") << "deck.apkg" << "tovan" << "tovan";
        QTest::newRow("sanitized first") << "../x:y.pdf" << "a.pdf" << "x-y.pdf";
        // 296 letters plus ".pdf" are cut to 180 letters, which removes the extension. The
        // extension check runs on the cut name, so the fallback is returned instead of a file
        // without a type.
        QTest::newRow("300 characters lose the extension") << repeated("n", 296) + ".pdf" << "tovan-study-guide.pdf"
                                                           << "tovan-study-guide.pdf";
        // 104 characters pass the character limit, but 100 × 3 + 4 = 304 bytes don't. The byte cut
        // removes ".pdf" with the same outcome.
        QTest::newRow("long cjk name loses the extension")
            << repeated(QString::fromUtf8("細"), 100) + ".pdf" << "tovan-study-guide.pdf" << "tovan-study-guide.pdf";
    }
    void accepted()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QCOMPARE(acceptedExportFileName(candidate, fallback), expected);
    }

    void contentDisposition_data()
    {
        // The column is an optional so that a missing header is distinct from one with empty text.
        QTest::addColumn<std::optional<QString>>("header");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        const QString pdf = "tovan-study-guide.pdf";
        QTest::newRow("no header") << std::optional<QString>() << pdf << pdf;
        QTest::newRow("no header, deck") << std::optional<QString>() << "tovan.apkg" << "tovan.apkg";
        // The filename* value is used although a plain filename is present too. Its escapes are
        // decoded as UTF-8: %20 is a space and %C3%BC is "ü".
        QTest::newRow("extended before quoted")
            << std::optional<QString>("attachment; filename*=UTF-8''Biologie%20%C3%BCber.pdf; filename=\"x.pdf\"") << pdf
            << QString::fromUtf8("Biologie über.pdf");
        QTest::newRow("malformed escape falls through")
            << std::optional<QString>("attachment; filename*=UTF-8''%ZZ.pdf; filename=\"b.pdf\"") << pdf << "b.pdf";
        // The escapes are well formed but the bytes aren't: C3 opens a two-byte sequence and 28 is
        // not a continuation byte. The quoted name is used instead of text with replacement
        // characters.
        QTest::newRow("invalid utf-8 falls through")
            << std::optional<QString>("attachment; filename*=UTF-8''%C3%28.pdf; filename=\"b.pdf\"") << pdf << "b.pdf";
        // "%2" lacks its second digit, and with no quoted form present the bare filename is the
        // next one tried.
        QTest::newRow("cut escape falls through")
            << std::optional<QString>("attachment; filename*=UTF-8''a%2; filename=b.pdf") << pdf << "b.pdf";
        QTest::newRow("quoted path") << std::optional<QString>("attachment; filename=\"../../notes.md\"")
                                     << "tovan-study-guide.md" << "notes.md";
        QTest::newRow("bare with colon") << std::optional<QString>("attachment; filename=report:final.pdf") << pdf
                                         << "report-final.pdf";
        // A name from the header must have the suggested extension, so a .zip offered where a deck
        // is expected gives way to the suggestion.
        QTest::newRow("other extension") << std::optional<QString>("attachment; filename=\"deck.zip\"") << "tovan.apkg"
                                         << "tovan.apkg";
        QTest::newRow("capital extension") << std::optional<QString>("attachment; filename=\"DECK.APKG\"") << "tovan.apkg"
                                           << "DECK.APKG";
        QTest::newRow("case-insensitive key") << std::optional<QString>("attachment; FILENAME=\"a.pdf\"") << pdf << "a.pdf";
        // The decided expression is not retried: a quoted name that sanitizes to nothing gives the
        // fallback even though a bare one follows.
        QTest::newRow("bad quoted not retried") << std::optional<QString>("attachment; filename=\"..\"; filename=c.pdf")
                                                << pdf << pdf;
        QTest::newRow("no file name") << std::optional<QString>("attachment") << pdf << pdf;
        QTest::newRow("long server name")
            << std::optional<QString>("attachment; filename=\"" + repeated("x", 296) + ".pdf\"") << pdf << pdf;
        // 90 characters of 3 bytes plus ".pdf" are 274 bytes, over the limit, so the extension is
        // cut off and the suggestion is used. Percent encoding yields plain ASCII, which makes the
        // Latin-1 conversion lossless.
        QTest::newRow("long extended cjk name")
            << std::optional<QString>("attachment; filename*=UTF-8''" +
                                      QString::fromLatin1(QUrl::toPercentEncoding(repeated(QString::fromUtf8("細"), 90) + ".pdf")))
            << pdf << pdf;
        // With neither header nor suggestion a name is still needed, so the result is never empty
        // here.
        QTest::newRow("empty suggestion") << std::optional<QString>() << "" << "tovan-export";
    }
    void contentDisposition()
    {
        QFETCH(std::optional<QString>, header);
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        QCOMPARE(contentDispositionFileName(header, suggested), expected);
    }
};

TOVAN_TEST(ExportFileNamesTest)
#include "tst_ExportFileNames.moc"
