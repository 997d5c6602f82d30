// The dictionaries the game ships for the other languages: for each, common
// words (inflected forms too) are accepted as a player types them, folded into
// the language's letters; names, abbreviations and foreign words are not; own
// letters stay letters of their own. Every language of the table has its
// dictionary and licence text beside the game.

#include "words/Dictionary.h"
#include "round/Language.h"

#include <QFile>
#include <QTest>

#include <map>
#include <memory>

using namespace zandle;
using words::Dictionary;

namespace {

QString dataPath(const QString& name)
{
    return QStringLiteral(ZANDLE_DATA_DIR) + name;
}

// Words as a speaker writes them; "yes" rows must be accepted once folded,
// "no" rows refused.
struct Row {
    const char* code;
    const char16_t* word;
    bool accepted;
};

// clang-format off
const Row kRows[] = {
    // German: nouns capitalised, declined and conjugated forms, ß and own letters.
    {"de", u"Haus", true}, {"de", u"Häuser", true}, {"de", u"gehen", true}, {"de", u"ging", true},
    {"de", u"gegangen", true}, {"de", u"Kinder", true}, {"de", u"schön", true}, {"de", u"schönsten", true},
    {"de", u"Straße", true}, {"de", u"Straßen", true}, {"de", u"Mädchen", true}, {"de", u"Bäume", true},
    {"de", u"Brot", true}, {"de", u"Wasser", true}, {"de", u"spielen", true}, {"de", u"spielte", true},
    {"de", u"Freund", true}, {"de", u"Freundinnen", true}, {"de", u"über", true}, {"de", u"Küche", true},
    {"de", u"Fuß", true}, {"de", u"Berg", true}, {"de", u"Rose", true},
    {"de", u"Berlin", false}, {"de", u"Paris", false}, {"de", u"Europa", false}, {"de", u"Michael", false},
    {"de", u"Sabine", false}, {"de", u"UNO", false}, {"de", u"usw", false},
    {"de", u"weekend", false}, {"de", u"Hamburg", false},
    // French: accents and the cedilla folded; verb forms, plurals, feminines.
    {"fr", u"maison", true}, {"fr", u"maisons", true}, {"fr", u"élève", true}, {"fr", u"élèves", true},
    {"fr", u"être", true}, {"fr", u"étions", true}, {"fr", u"garçon", true}, {"fr", u"façade", true},
    {"fr", u"manger", true}, {"fr", u"mangeons", true}, {"fr", u"mangerait", true}, {"fr", u"chanté", true},
    {"fr", u"belle", true}, {"fr", u"grands", true}, {"fr", u"cœur", true}, {"fr", u"fenêtre", true},
    {"fr", u"quatre", true}, {"fr", u"pomme", true}, {"fr", u"août", true}, 
    {"fr", u"Toulouse", false}, {"fr", u"Nicolas", false}, {"fr", u"Strasbourg", false}, {"fr", u"SNCF", false},
    {"fr", u"etc", false}, {"fr", u"weekend", false}, {"fr", u"aujourd", false}, {"fr", u"Lyon", false},
    {"fr", u"coq", false},
    // Spanish: Ñ is a letter of its own, accents folded. The list holds the
    // words' base forms only (no plurals, no verb forms), and writes names in
    // lower case: the filter blocks the commonest ("juan", "sevilla").
    {"es", u"casa", true}, {"es", u"perro", true}, {"es", u"niño", true}, {"es", u"año", true},
    {"es", u"canción", true}, {"es", u"corazón", true}, {"es", u"hablar", true}, {"es", u"comer", true},
    {"es", u"vivir", true}, {"es", u"grande", true}, {"es", u"pequeño", true}, {"es", u"árbol", true},
    {"es", u"agua", true}, {"es", u"mañana", true}, {"es", u"señor", true}, {"es", u"ciudad", true},
    {"es", u"queso", true}, {"es", u"libro", true}, {"es", u"montaña", true}, {"es", u"música", true},
    {"es", u"nino", false}, 
    {"es", u"Madrid", false}, {"es", u"Juan", false}, {"es", u"María", false}, {"es", u"ONU", false},
    {"es", u"weekend", false}, {"es", u"haus", false}, {"es", u"Sevilla", false}, {"es", u"Pedro", false},
    {"es", u"house", false},
    // Italian: accents folded; conjugations and plurals.
    {"it", u"casa", true}, {"it", u"case", true}, {"it", u"parlare", true}, {"it", u"parliamo", true},
    {"it", u"parlavano", true}, {"it", u"città", true}, {"it", u"perché", true}, {"it", u"libro", true},
    {"it", u"libri", true}, {"it", u"bella", true}, {"it", u"belle", true}, {"it", u"mangiare", true},
    {"it", u"mangiato", true}, {"it", u"acqua", true}, {"it", u"quattro", true}, {"it", u"giorno", true},
    {"it", u"giorni", true}, {"it", u"università", true}, {"it", u"cuore", true}, {"it", u"scuola", true},
    {"it", u"Roma", false}, {"it", u"Giuseppe", false}, {"it", u"Milano", false}, {"it", u"Venezia", false},
    {"it", u"RAI", false}, {"it", u"weekend", false}, {"it", u"dell", false}, {"it", u"haus", false},
    {"it", u"maison", false},
    // Portuguese (Portugal): Ç a letter of its own, other marks folded.
    {"pt", u"casa", true}, {"pt", u"casas", true}, {"pt", u"coração", true}, {"pt", u"corações", true},
    {"pt", u"falar", true}, {"pt", u"falamos", true}, {"pt", u"falaram", true}, {"pt", u"maçã", true},
    {"pt", u"pão", true}, {"pt", u"água", true}, {"pt", u"cidade", true}, {"pt", u"cidades", true},
    {"pt", u"bonito", true}, {"pt", u"bonitas", true}, {"pt", u"comer", true}, {"pt", u"comemos", true},
    {"pt", u"livro", true}, {"pt", u"escola", true}, {"pt", u"nação", true}, {"pt", u"quatro", true},
    {"pt", u"coracao", false},
    {"pt", u"Lisboa", false}, {"pt", u"João", false}, {"pt", u"Maria", false},
    {"pt", u"ONU", false}, {"pt", u"weekend", false}, {"pt", u"haus", false}, {"pt", u"Afonso", false},
    {"pt", u"Manuel", false},
    // Brazilian Portuguese.
    {"pt-BR", u"casa", true}, {"pt-BR", u"casas", true}, {"pt-BR", u"coração", true}, {"pt-BR", u"falar", true},
    {"pt-BR", u"falamos", true}, {"pt-BR", u"falaram", true}, {"pt-BR", u"pão", true}, {"pt-BR", u"água", true},
    {"pt-BR", u"cidade", true}, {"pt-BR", u"cidades", true}, {"pt-BR", u"bonito", true}, {"pt-BR", u"bonitas", true},
    {"pt-BR", u"comer", true}, {"pt-BR", u"comemos", true}, {"pt-BR", u"livro", true}, {"pt-BR", u"escola", true},
    {"pt-BR", u"nação", true}, {"pt-BR", u"quatro", true}, {"pt-BR", u"ônibus", true}, {"pt-BR", u"açúcar", true},
    {"pt-BR", u"acucar", false},
    {"pt-BR", u"Brasília", false}, {"pt-BR", u"Florianópolis", false}, {"pt-BR", u"Paulo", false},
    {"pt-BR", u"IBGE", false}, {"pt-BR", u"weekend", false}, {"pt-BR", u"haus", false}, {"pt-BR", u"Bahia", false},
    {"pt-BR", u"Luiza", false},
    // Dutch: IJ spelled with two letters; marks folded.
    {"nl", u"huis", true}, {"nl", u"huizen", true}, {"nl", u"ijs", true}, {"nl", u"fiets", true},
    {"nl", u"fietsen", true}, {"nl", u"lopen", true}, {"nl", u"liep", true}, {"nl", u"gelopen", true},
    {"nl", u"mooi", true}, {"nl", u"mooiste", true}, {"nl", u"kinderen", true}, {"nl", u"water", true},
    {"nl", u"brood", true}, {"nl", u"vrijdag", true}, {"nl", u"tijd", true}, {"nl", u"café", true},
    {"nl", u"ideeën", true}, {"nl", u"spelen", true}, {"nl", u"speelde", true}, {"nl", u"boeken", true},
    {"nl", u"Amsterdam", false}, {"nl", u"Rotterdam", false}, {"nl", u"Pieter", false}, {"nl", u"Utrecht", false},
    {"nl", u"KLM", false}, {"nl", u"auto's", false}, {"nl", u"mp3", false}, {"nl", u"weekend", true},
    {"nl", u"haus", false}, {"nl", u"Nederland", false}, {"nl", u"maison", false},
    // Swedish: Å, Ä, Ö are letters of their own.
    {"sv", u"hus", true}, {"sv", u"huset", true}, {"sv", u"husen", true}, {"sv", u"gåva", true},
    {"sv", u"går", true}, {"sv", u"gick", true}, {"sv", u"äta", true}, {"sv", u"äter", true},
    {"sv", u"åker", true}, {"sv", u"öga", true}, {"sv", u"vacker", true}, {"sv", u"vackra", true},
    {"sv", u"bröd", true}, {"sv", u"vatten", true}, {"sv", u"flicka", true}, {"sv", u"flickor", true},
    {"sv", u"skola", true}, {"sv", u"bok", true}, {"sv", u"böcker", true}, {"sv", u"tåget", true},
    {"sv", u"sjö", true}, {"sv", u"sjo", false}, 
    {"sv", u"Stockholm", false}, {"sv", u"Sverige", false}, {"sv", u"Anders", false}, {"sv", u"Lars", false},
    {"sv", u"IKEA", false}, {"sv", u"haus", false}, {"sv", u"maison", false}, {"sv", u"Göteborg", false},
    {"sv", u"Karin", false},
    // Danish: Æ, Ø, Å are letters of their own; Ä and Ö fold into Æ and Ø.
    {"da", u"hus", true}, {"da", u"huset", true}, {"da", u"huse", true}, {"da", u"gård", true},
    {"da", u"går", true}, {"da", u"gik", true}, {"da", u"spise", true}, {"da", u"spiser", true},
    {"da", u"spiste", true}, {"da", u"smuk", true}, {"da", u"smukke", true}, {"da", u"brød", true},
    {"da", u"vand", true}, {"da", u"pige", true}, {"da", u"piger", true}, {"da", u"skole", true},
    {"da", u"bog", true}, {"da", u"bøger", true}, {"da", u"æble", true}, {"da", u"æbler", true},
    {"da", u"søster", true}, {"da", u"soster", false}, 
    {"da", u"København", false}, {"da", u"Danmark", false}, {"da", u"Niels", false}, {"da", u"Mette", false},
    {"da", u"DSB", false}, {"da", u"haus", false}, {"da", u"maison", false}, {"da", u"Aarhus", false},
    {"da", u"Odense", false},
    // Norwegian (bokmål).
    {"nb", u"hus", true}, {"nb", u"huset", true}, {"nb", u"husene", true}, {"nb", u"gård", true},
    {"nb", u"går", true}, {"nb", u"gikk", true}, {"nb", u"spise", true}, {"nb", u"spiser", true},
    {"nb", u"spiste", true}, {"nb", u"vakker", true}, {"nb", u"vakre", true}, {"nb", u"brød", true},
    {"nb", u"vann", true}, {"nb", u"jente", true}, {"nb", u"jenter", true}, {"nb", u"skole", true},
    {"nb", u"bok", true}, {"nb", u"bøker", true}, {"nb", u"eple", true}, {"nb", u"epler", true},
    {"nb", u"søster", true}, {"nb", u"soster", false}, 
    {"nb", u"Oslo", false}, {"nb", u"Norge", false}, {"nb", u"Ola", false}, {"nb", u"Kari", false},
    {"nb", u"NRK", false}, {"nb", u"Straße", false}, {"nb", u"maison", false}, {"nb", u"Bergen", false},
    {"nb", u"Trondheim", false},
};
// clang-format on

} // namespace

class TestDictionaryLanguages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void words_data();
    void words();
    void ownLettersStayLetters_data();
    void ownLettersStayLetters();
    void everyLanguageShipsItsFiles();

private:
    const Dictionary& dictionary(const round::Language& language);
    std::map<QString, std::unique_ptr<Dictionary>> m_open;
};

void TestDictionaryLanguages::initTestCase()
{
    for (const round::Language& language : round::languages())
        QCOMPARE(dictionary(language).isOpen(), true);
}

const Dictionary& TestDictionaryLanguages::dictionary(const round::Language& language)
{
    auto& slot = m_open[language.code];
    if (!slot) {
        slot = std::make_unique<Dictionary>();
        slot->open(dataPath(language.dictionaryFile));
    }
    return *slot;
}

void TestDictionaryLanguages::words_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("accepted");
    for (const Row& row : kRows) {
        const QString word = QString::fromUtf16(row.word);
        QTest::addRow("%s: %s %s", row.code, qPrintable(word), row.accepted ? "yes" : "no")
            << QString::fromLatin1(row.code) << word << row.accepted;
    }
}

// A word typed as the language writes it (lower case, marks, ß, Œ) is
// folded into its letters and checked in its dictionary.
void TestDictionaryLanguages::words()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(bool, accepted);
    const round::Language* language = round::languageByCode(code);
    QVERIFY(language);
    const QString folded = language->fold(word);
    QVERIFY2(!folded.isEmpty() || !accepted, qPrintable(word));
    QCOMPARE(dictionary(*language).check(folded), accepted);
}

void TestDictionaryLanguages::ownLettersStayLetters_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word"); // already in the language's letters
    QTest::addColumn<bool>("accepted");
    QTest::newRow("de: MÄDCHEN") << "de" << QStringLiteral("MÄDCHEN") << true;
    QTest::newRow("de: MADCHEN") << "de" << QStringLiteral("MADCHEN") << false;
    QTest::newRow("de: STRASSE") << "de" << QStringLiteral("STRASSE") << true;
    QTest::newRow("de: STRAßE (ß is no letter)") << "de" << QStringLiteral("STRAßE") << false;
    QTest::newRow("es: AÑO") << "es" << QStringLiteral("AÑO") << true;
    QTest::newRow("es: PEQUENO") << "es" << QStringLiteral("PEQUENO") << false;
    QTest::newRow("pt: CORAÇAO") << "pt" << QStringLiteral("CORAÇAO") << true;
    QTest::newRow("pt: CORAÇÃO (Ã is no letter)") << "pt" << QStringLiteral("CORAÇÃO") << false;
    QTest::newRow("sv: BRÖD") << "sv" << QStringLiteral("BRÖD") << true;
    QTest::newRow("sv: BROD") << "sv" << QStringLiteral("BROD") << false;
    QTest::newRow("da: BRØD") << "da" << QStringLiteral("BRØD") << true;
    QTest::newRow("da: BRÖD (Ö is no Danish letter)") << "da" << QStringLiteral("BRÖD") << false;
    QTest::newRow("fr: ELEVE") << "fr" << QStringLiteral("ELEVE") << true;
    QTest::newRow("fr: ÉLÈVE (É is no letter)") << "fr" << QStringLiteral("ÉLÈVE") << false;
    QTest::newRow("nl: IJS (two letters)") << "nl" << QStringLiteral("IJS") << true;
}

// The dictionary holds words in the language's own letters: a word written
// with a plain letter in place of an own letter, or with a mark the language
// folds away, is a different (unknown) word.
void TestDictionaryLanguages::ownLettersStayLetters()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(bool, accepted);
    const round::Language* language = round::languageByCode(code);
    QVERIFY(language);
    const Dictionary& d = dictionary(*language);
    QCOMPARE(d.alphabet().letters(), language->letters);
    QCOMPARE(d.check(word), accepted);
}

// Every language has its dictionary (of a fair size, in its own alphabet, no
// word longer than the format holds) and the licence of its list beside it.
void TestDictionaryLanguages::everyLanguageShipsItsFiles()
{
    for (const round::Language& language : round::languages()) {
        const Dictionary& d = dictionary(language);
        QVERIFY2(d.wordCount() > 50000, qPrintable(language.dictionaryFile));
        QCOMPARE(d.alphabet().letters(), language.letters);
        QVERIFY(d.longestWord() <= words::dictformat::kMaxWordLength);
        if (language.isEnglish())
            continue;
        QString licenceName = language.dictionaryFile;
        licenceName.replace(QLatin1String(".dct"), QLatin1String("-LICENSE.txt"));
        QFile licence(dataPath(licenceName));
        QVERIFY2(licence.open(QIODevice::ReadOnly), qPrintable(licenceName));
        const QString text = QString::fromUtf8(licence.readAll());
        QVERIFY(text.contains(QStringLiteral("Debian package %1").arg(language.package)));
        QVERIFY(text.contains(QLatin1String("Copyright")) || text.contains(QLatin1String("copyright")));
    }
}

QTEST_GUILESS_MAIN(TestDictionaryLanguages)
#include "tst_dictionary_languages.moc"
