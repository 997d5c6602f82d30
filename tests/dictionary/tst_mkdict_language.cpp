// How mkdict judges the lines of another language's word list: which rule
// drops a line, how a kept line is folded, how German tells its nouns from
// names, and which filter files it refuses.

#include "tools/mkdict/LanguageFilter.h"

#include <QTest>

using namespace zandle;
using namespace zandle::tools;

// Drop is registered as a metatype so that QTest::addColumn<Drop> and QFETCH can carry it through
// the data rows.
Q_DECLARE_METATYPE(zandle::tools::Drop)

namespace {

// Parses a fixture filter and returns a copy of it. If the fixture is refused, qFatal ends the
// whole run with the parser's message, so a broken fixture shows up once instead of failing every
// row.
LanguageFilter filterOf(const char* text)
{
    QString error;
    auto filter = parseLanguageFilter(QByteArray(text), &error);
    if (!filter)
        qFatal("fixture filter refused: %s", qPrintable(error));
    return *filter;
}

// A small German filter: names from a Dutch-like list, one hand-listed name,
// one kept noun, one blocked word.
const char* const kGermanFilter = "capitalised = nouns  # German nouns\n"
                                  "names-from = dutch swedish danish\n"
                                  "sure-name = 3\n"
                                  "name = Otto\n"
                                  "keep = Diesel\n"
                                  "block = Schimpfwort\n";

// The German list around the cases: nouns with plurals or compounds, names
// with only a genitive.
const QStringList kGermanList = {
    QStringLiteral("Rose"), QStringLiteral("Rosen"),        // a name elsewhere, but has a plural
    QStringLiteral("Brust"), QStringLiteral("Hühnerbrust"), // ends a compound
    QStringLiteral("Paris"), QStringLiteral("Berlin"), QStringLiteral("Berlins"),
    QStringLiteral("Otto"), QStringLiteral("Ottos"), QStringLiteral("Diesel"), QStringLiteral("Haus"),
    QStringLiteral("Straße"), QStringLiteral("Mädchen"), QStringLiteral("laufen"),
    QStringLiteral("Europa"), QStringLiteral("Mitteleuropa")}; // a name in three lists, though it ends a compound

// The three name lists set how many lists name each word. Europa is in all three, since its second
// Dutch entry counts once. Rose and Diesel are in Dutch and Danish. Paris, Berlin, Berlins and
// Brust are in Dutch only. With sure-name = 3 in the German filter, only Europa reaches the count
// at which a compound no longer saves it.
const QStringList kDutchNames = {QStringLiteral("Rose"), QStringLiteral("Brust"), QStringLiteral("Paris"),
                                 QStringLiteral("Berlin"), QStringLiteral("Berlins"), QStringLiteral("Diesel"),
                                 QStringLiteral("huis") /* lower case: not a name */, QStringLiteral("Europa"),
                                 QStringLiteral("Europa") /* twice in one list counts once */};
const QStringList kSwedishNames = {QStringLiteral("Europa")};
const QStringList kDanishNames = {QStringLiteral("Europa"), QStringLiteral("Rose"), QStringLiteral("Diesel")};

} // namespace

// Each slot ending in _data fills the table for the slot of the same name without it, and QTest
// runs that slot once per row.
class TestMkdictLanguage : public QObject {
    Q_OBJECT

private slots:
    void judgesLines_data();
    void judgesLines();
    void germanNounsAndNames_data();
    void germanNounsAndNames();
    void refusesMalformedFilters_data();
    void refusesMalformedFilters();
    void shippedFiltersParse();
};

// Columns: the language code, the raw line, the expected Drop, and the folded upper-case word. The
// word is empty whenever the line is dropped. The rows pin the length rule: "un" (2) is TooShort,
// while "une" (3) and 32 letters are kept; 33 letters are TooLong.
void TestMkdictLanguage::judgesLines_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line");
    QTest::addColumn<Drop>("reason");
    QTest::addColumn<QString>("word");

    QTest::newRow("fr: plain word") << "fr" << "maison" << Drop::Kept << "MAISON";
    QTest::newRow("fr: accents folded") << "fr" << "élève" << Drop::Kept << "ELEVE";
    QTest::newRow("fr: cedilla folded") << "fr" << "garçon" << Drop::Kept << "GARCON";
    QTest::newRow("fr: Œ written OE") << "fr" << "cœur" << Drop::Kept << "COEUR";
    QTest::newRow("fr: elision") << "fr" << "aujourd'hui" << Drop::Apostrophe << "";
    QTest::newRow("fr: typographic apostrophe") << "fr" << "aujourd\u2019hui" << Drop::Apostrophe << "";
    QTest::newRow("fr: hyphen") << "fr" << "après-midi" << Drop::Hyphen << "";
    QTest::newRow("fr: dot") << "fr" << "etc." << Drop::OtherSign << "";
    QTest::newRow("fr: capitalised is a name") << "fr" << "Paris" << Drop::Capitalised << "";
    QTest::newRow("fr: all capitals") << "fr" << "ONU" << Drop::Abbreviation << "";
    QTest::newRow("fr: Q without U") << "fr" << "qatari" << Drop::QWithoutU << "";
    QTest::newRow("fr: Q ending a word") << "fr" << "coq" << Drop::QWithoutU << "";
    QTest::newRow("fr: QU") << "fr" << "quatre" << Drop::Kept << "QUATRE";
    QTest::newRow("fr: two letters") << "fr" << "un" << Drop::TooShort << "";
    QTest::newRow("fr: three letters") << "fr" << "une" << Drop::Kept << "UNE";
    QTest::newRow("fr: 33 letters") << "fr" << QString(33, u'a') << Drop::TooLong << "";
    QTest::newRow("fr: 32 letters") << "fr" << QString(32, u'a') << Drop::Kept << QString(32, u'A');
    QTest::newRow("fr: empty") << "fr" << "" << Drop::Empty << "";
    QTest::newRow("nl: digit") << "nl" << "3D" << Drop::Digit << "";
    QTest::newRow("nl: digit among letters") << "nl" << "mp3" << Drop::Digit << "";
    QTest::newRow("nl: plural with apostrophe") << "nl" << "auto's" << Drop::Apostrophe << "";
    QTest::newRow("nl: space") << "nl" << "a priori" << Drop::OtherSign << "";
    QTest::newRow("nl: IJ is two letters") << "nl" << "ijs" << Drop::Kept << "IJS";
    QTest::newRow("nl: capital inside") << "nl" << "McDonald" << Drop::Abbreviation << "";
    QTest::newRow("nl: superscript digit") << "nl" << "m²" << Drop::Digit << "";
    QTest::newRow("de: own letter kept") << "de" << "Mädchen" << Drop::Kept << "MÄDCHEN";
    QTest::newRow("de: ß written SS") << "de" << "Straße" << Drop::Kept << "STRASSE";
    // Length is counted after folding. Here 31 letters plus ß become 31 + "SS" = 33 letters, one
    // past the 32 that are kept, so the line is TooLong.
    QTest::newRow("de: ß making a word too long")
        << "de" << QString(31, u'a') + QStringLiteral("ß") << Drop::TooLong << "";
    QTest::newRow("de: French accent folded") << "de" << "Café" << Drop::Kept << "CAFE";
    // Schimpfwort matches the German filter's block entry.
    QTest::newRow("de: blocked, found after folding") << "de" << "Schimpfwort" << Drop::Blocked << "";
    QTest::newRow("de: capitalised shortening without a vowel") << "de" << "Kfz" << Drop::Abbreviation << "";
    QTest::newRow("de: its plural") << "de" << "Lkws" << Drop::Abbreviation << "";
    QTest::newRow("de: lower-case shortening") << "de" << "bzw" << Drop::Abbreviation << "";
    QTest::newRow("de: umlaut is a vowel") << "de" << "Bär" << Drop::Kept << "BÄR";
    QTest::newRow("sv: Y is a vowel") << "sv" << "syl" << Drop::Kept << "SYL";
    QTest::newRow("da: Ø is a vowel") << "da" << "bøn" << Drop::Kept << "BØN";
    QTest::newRow("es: Ñ kept") << "es" << "niño" << Drop::Kept << "NIÑO";
    QTest::newRow("es: accent folded") << "es" << "canción" << Drop::Kept << "CANCION";
    QTest::newRow("sv: Å Ä Ö kept") << "sv" << "väröåt" << Drop::Kept << "VÄRÖÅT";
    QTest::newRow("da: Ä written Æ") << "da" << "märke" << Drop::Kept << "MÆRKE";
    QTest::newRow("da: Ø kept") << "da" << "smørrebrød" << Drop::Kept << "SMØRREBRØD";
    // Each language keeps its own letters and folds the rest. Portuguese keeps Ç but folds the
    // tilde, so "coração" becomes CORAÇAO.
    QTest::newRow("pt: Ç kept, tilde folded") << "pt" << "coração" << Drop::Kept << "CORAÇAO";
    QTest::newRow("it: letter of another script") << "it" << "αβγ" << Drop::Letters << "";
}

void TestMkdictLanguage::judgesLines()
{
    QFETCH(QString, code);
    QFETCH(QString, line);
    QFETCH(Drop, reason);
    QFETCH(QString, word);

    const round::Language* language = round::languageByCode(code);
    QVERIFY(language);
    // Only German gets the noun-aware fixture. Every other language gets "capitalised = drop",
    // which is why the French "Paris" comes back as Capitalised rather than Name.
    const LanguageFilter filter = code == u"de" ? filterOf(kGermanFilter) : filterOf("capitalised = drop\n");
    LineJudge judge(*language, filter);
    // The judge's list holds just the judged line, so no plural or compound is there to vouch for
    // a capitalised word.
    judge.setListLines({line});
    const auto verdict = judge.judge(line);
    QCOMPARE(verdict.reason, reason);
    QCOMPARE(verdict.word, word);
}

void TestMkdictLanguage::germanNounsAndNames_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Drop>("reason");

    // Judged against kGermanList. A word no name list holds is kept. A named word is saved by a
    // plural or by ending a compound, unless enough lists name it. A trailing "s" counts as a
    // genitive, not a plural. A hand-listed name covers only that exact word, so "Ottos" is kept.
    QTest::newRow("a noun no other list names") << "Haus" << Drop::Kept;
    QTest::newRow("named in two lists, but with a plural") << "Rose" << Drop::Kept;
    QTest::newRow("named elsewhere, but ends a compound") << "Brust" << Drop::Kept;
    QTest::newRow("named elsewhere, no sign of a noun") << "Paris" << Drop::Name;
    // "Berlins" is in the German list, but as a genitive it is no plural; Berlin is named in Dutch
    // and has no other sign of a noun.
    QTest::newRow("a name's genitive is no plural") << "Berlin" << Drop::Name;
    QTest::newRow("the genitive itself") << "Berlins" << Drop::Name;
    QTest::newRow("hand-listed name") << "Otto" << Drop::Name;
    QTest::newRow("its genitive, named nowhere") << "Ottos" << Drop::Kept;
    // keep = Diesel overrides Diesel being named in two lists.
    QTest::newRow("kept by hand although named elsewhere") << "Diesel" << Drop::Kept;
    QTest::newRow("a lower-case word") << "laufen" << Drop::Kept;
    QTest::newRow("named in three lists, despite a compound") << "Europa" << Drop::Name;
}

void TestMkdictLanguage::germanNounsAndNames()
{
    QFETCH(QString, line);
    QFETCH(Drop, reason);
    const LanguageFilter filter = filterOf(kGermanFilter);
    LineJudge judge(*round::languageByCode(u"de"), filter);
    // All three name lists are added before the German list lines are set, so every judged line
    // sees both the name counts and the compound/plural evidence.
    for (const QStringList& names : {kDutchNames, kSwedishNames, kDanishNames})
        judge.addNamesList(names);
    judge.setListLines(kGermanList);
    QCOMPARE(judge.judge(line).reason, reason);
}

void TestMkdictLanguage::refusesMalformedFilters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("line"); // the message names it
    QTest::newRow("unknown setting") << QByteArray("capitalised = drop\nlowercase = yes\n") << "line 2";
    QTest::newRow("no equals sign") << QByteArray("capitalised drop\n") << "line 1";
    QTest::newRow("unknown capitalised value") << QByteArray("capitalised = sometimes\n") << "line 1";
    // A names-from value must name something inside the filter's own folder. Paths climbing out
    // with ".." and absolute paths are refused.
    QTest::newRow("names-from leaving the folder") << QByteArray("names-from = ../../etc/passwd\n") << "line 1";
    QTest::newRow("names-from absolute") << QByteArray("names-from = /etc/passwd\n") << "line 1";
    QTest::newRow("names-from empty") << QByteArray("\n\nnames-from =\n") << "line 3";
    QTest::newRow("name in lower case") << QByteArray("name = otto\n") << "line 1";
    QTest::newRow("two names on a line") << QByteArray("name = Otto Anna\n") << "line 1";
    QTest::newRow("sure-name not a count") << QByteArray("sure-name = many\n") << "line 1";
    QTest::newRow("block with a digit") << QByteArray("block = w0rd\n") << "line 1";
}

void TestMkdictLanguage::refusesMalformedFilters()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    QString error;
    QVERIFY(!parseLanguageFilter(text, &error));
    // The refusal message must start with "line N:". QVERIFY2 prints the actual message when it
    // does not.
    QVERIFY2(error.startsWith(line + u':'), qPrintable(error));
}

// Every language's filter file in the sources is one mkdict accepts, and only
// German keeps capitalised words.
void TestMkdictLanguage::shippedFiltersParse()
{
    // English is skipped and reads no filter file here. The final count therefore expects every
    // other language to have been read.
    int files = 0;
    for (const round::Language& language : round::languages()) {
        if (language.isEnglish())
            continue;
        // ZANDLE_SOURCE_DIR is a string literal joined at compile time with the per-language path;
        // %1 is the language code.
        QFile file(QStringLiteral(ZANDLE_SOURCE_DIR "data/dictionary/%1/filter.txt").arg(language.code));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QString error;
        const auto filter = parseLanguageFilter(file.readAll(), &error);
        QVERIFY2(filter, qPrintable(language.code + u' ' + error));
        // The Nouns setting must appear in the German filter and in no other.
        QCOMPARE(filter->capitalised == LanguageFilter::Capitalised::Nouns, language.code == u"de");
        ++files;
    }
    // The count holds only if exactly one language is English and every other file parsed.
    QCOMPARE(files, int(round::languages().size()) - 1);
}

QTEST_GUILESS_MAIN(TestMkdictLanguage)
#include "tst_mkdict_language.moc"
