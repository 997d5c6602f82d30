// The language as one more field of the rules: the names the high-score
// tables are kept under, how History and the High Scores window read the
// rules, and the dictionary the game opens for each language.
#include "words/DictionaryBuilder.h"
#include "round/GameRules.h"
#include "round/Language.h"
#include "round/SpellModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zandle;
using round::GameRules;
using round::kRoundModes;
using round::modeNamed;
using round::RoundMode;
using round::RoundModeRow;

namespace {

GameRules rulesOf(int side, int letters, RoundMode mode, const QString& language)
{
    GameRules rules = GameRules::chosen(side, letters, mode);
    rules.language = language;
    return rules;
}

// A dictionary file of a few words, written where a language's file goes.
bool writeDictionary(const QString& path, std::initializer_list<const char*> words)
{
    words::DictionaryBuilder builder;
    for (const char* word : words)
        if (!builder.add(word))
            return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(builder.build().bytes) > 0;
}

}  // namespace

class RulesLanguage : public QObject {
    Q_OBJECT
private slots:
    void keyAndDescription_data();
    void keyAndDescription();
    void everyKeyReadsBack();
    void everyModeNameReadsBack();
    void unknownKeys_data();
    void unknownKeys();
    void sortsAsTheLanguageDoes_data();
    void sortsAsTheLanguageDoes();
    void dictionaryPerLanguage();
    void missingOrDamagedDictionaryIsNamed_data();
    void missingOrDamagedDictionaryIsNamed();
};

void RulesLanguage::keyAndDescription_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("letters");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("description");
    // English keys stay what the tables on disk are named by.
    QTest::newRow("English standard") << 4 << 3 << true << QString() << "4x4-3-timed" << "4×4, 3 letters, Timed";
    QTest::newRow("English 5x5") << 5 << 4 << true << QString() << "5x5-4-timed" << "5×5, 4 letters, Timed";
    QTest::newRow("English 6x6 all") << 6 << 5 << false << QString() << "6x6-5-all"
                                     << "6×6, 5 letters, Find Them All";
    QTest::newRow("German standard") << 4 << 3 << true << "de" << "4x4-3-timed-de" << "4×4, 3 letters, Timed, Deutsch";
    QTest::newRow("Brazilian 5x5 all") << 5 << 4 << false << "pt-BR" << "5x5-4-all-pt-BR"
                                       << "5×5, 4 letters, Find Them All, Português do Brasil";
    QTest::newRow("Norwegian") << 6 << 4 << true << "nb" << "6x6-4-timed-nb" << "6×6, 4 letters, Timed, Norsk bokmål";
}

void RulesLanguage::keyAndDescription()
{
    // Guards the English tables losing their files (a key that changed), two
    // languages sharing one table, and a rules text that hides the language.
    QFETCH(int, side);
    QFETCH(int, letters);
    QFETCH(bool, timed);
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, description);
    const GameRules rules = rulesOf(side, letters, timed ? RoundMode::Timed : RoundMode::FindThemAll, language);
    QCOMPARE(rules.key(), key);
    QCOMPARE(rules.description(), description);
    const std::optional<GameRules> back = GameRules::fromKey(key);
    QVERIFY(back.has_value());
    QCOMPARE(back->language, language);
    QCOMPARE(back->key(), key);
}

void RulesLanguage::everyKeyReadsBack()
{
    // Guards two rule sets of the menu (any language) under one key: their
    // high scores would mix.
    QSet<QString> keys;
    int count = 0;
    for (const round::Language& language : round::languages())
        for (int side : round::kChoosableSides)
            for (int letters = round::kMinChoosableWordLength; letters <= round::kMaxChoosableWordLength; ++letters)
                for (RoundMode mode : {RoundMode::Timed, RoundMode::FindThemAll}) {
                    const GameRules rules = rulesOf(side, letters, mode, language.code);
                    keys.insert(rules.key());
                    ++count;
                    const std::optional<GameRules> back = GameRules::fromKey(rules.key());
                    QVERIFY2(back && back->key() == rules.key() && back->language == language.code,
                             qPrintable(rules.key()));
                }
    QCOMPARE(keys.size(), count);
    QVERIFY(GameRules::standard().key() == QLatin1String("4x4-3-timed"));
    QVERIFY(GameRules::standard().language.isEmpty());
}

void RulesLanguage::everyModeNameReadsBack()
{
    // Guards a mode added under a name that another mode already has in a
    // file or in the menu (a key, a history letter, an export or settings
    // value): the two would read back as one.
    for (const auto kind : {&RoundModeRow::key, &RoundModeRow::historyLetter, &RoundModeRow::exportName,
                            &RoundModeRow::settingsValue, &RoundModeRow::menuObjectName}) {
        for (const RoundModeRow& row : kRoundModes)
            QVERIFY2(modeNamed(kind, QString::fromLatin1(row.*kind)) == row.mode, row.*kind);
        QVERIFY(!modeNamed(kind, u""));
    }
    QVERIFY(!modeNamed(&RoundModeRow::exportName, u"all"));
}

void RulesLanguage::unknownKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("unknown language") << "4x4-3-timed-xx";
    QTest::newRow("English spelled out") << "4x4-3-timed-en";
    QTest::newRow("trailing dash") << "4x4-3-timed-";
    QTest::newRow("code in upper case") << "4x4-3-timed-DE";
    QTest::newRow("path in it") << "4x4-3-timed-../de";
}

void RulesLanguage::unknownKeys()
{
    // Guards a file name or a chooser entry made from a key no menu offers.
    QFETCH(QString, key);
    QVERIFY(!GameRules::fromKey(key).has_value());
}

void RulesLanguage::sortsAsTheLanguageDoes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("German: Ä beside A") << "de" << QStringList{"AFFE", "ÄPFEL", "BAUM", "ÖL", "OSTERN", "ZUG"};
    QTest::newRow("Swedish: Å Ä Ö after Z") << "sv" << QStringList{"ALG", "ZOO", "ÅSNA", "ÄPPLE", "ÖGA"};
    QTest::newRow("Danish: Æ Ø Å after Z") << "da" << QStringList{"AND", "ZOO", "ÆBLE", "ØRE", "ÅL"};
    QTest::newRow("Spanish: Ñ after N") << "es" << QStringList{"NUBE", "ÑANDU", "OSO"};
    QTest::newRow("English: the alphabet") << "" << QStringList{"CAT", "DOG", "QUIT"};
}

void RulesLanguage::sortsAsTheLanguageDoes()
{
    // Guards All Words and the sorted word list putting every word with a
    // letter of its own after Z (the order of the characters' codes), where
    // the language's readers do not look for it.
    QFETCH(QString, code);
    QFETCH(QStringList, sorted);
    const round::Language* language = round::languageByCode(code);
    QVERIFY(language);
    QStringList shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    std::stable_sort(shuffled.begin(), shuffled.end(),
                     [language](const QString& a, const QString& b) { return language->sortsBefore(a, b); });
    QCOMPARE(shuffled, sorted);
    for (const QString& word : sorted)
        QVERIFY(!language->sortsBefore(word, word));
}

void RulesLanguage::dictionaryPerLanguage()
{
    // Guards one language's words checked with another's dictionary, and a
    // language's file opened again for every word.
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(writeDictionary(folder + QStringLiteral("spellcheck.dct"), {"CAT", "DOG"}));
    QVERIFY(writeDictionary(folder + QStringLiteral("spellcheck-de.dct"), {"HUND", "KATZE"}));
    round::SpellModule spell;
    QVERIFY(spell.openDictionary(folder));
    QVERIFY(spell.isOpen());
    QVERIFY(!spell.isOpen(u"de"));   // opened when first needed
    QCOMPARE(spell.availableLanguages(), QStringList({QString(), QStringLiteral("de")}));
    QVERIFY(spell.hasDictionaryFile(u"de"));
    QVERIFY(!spell.hasDictionaryFile(u"fr"));
    QVERIFY(spell.isWordCorrect(QStringLiteral("CAT")));
    QVERIFY(!spell.isWordCorrect(QStringLiteral("HUND"), u"de"));   // not open yet
    QString error;
    QVERIFY2(spell.openLanguage(u"de", &error), qPrintable(error));
    QVERIFY(spell.isWordCorrect(QStringLiteral("HUND"), u"de"));
    QVERIFY(!spell.isWordCorrect(QStringLiteral("CAT"), u"de"));
    QVERIFY(!spell.isWordCorrect(QStringLiteral("HUND")));
    QVERIFY(spell.dictionary(u"de") != spell.dictionary());
    // Kept: the file may go, the open dictionary stays.
    QVERIFY(QFile::remove(folder + QStringLiteral("spellcheck-de.dct")));
    QVERIFY(spell.openLanguage(u"de"));
    QVERIFY(spell.isWordCorrect(QStringLiteral("KATZE"), u"de"));
    QCOMPARE(spell.availableLanguages(), QStringList({QString(), QStringLiteral("de")}));
    spell.closeDictionary();
    QVERIFY(!spell.isOpen(u"de"));
    QVERIFY(!spell.isWordCorrect(QStringLiteral("CAT")));
}

void RulesLanguage::missingOrDamagedDictionaryIsNamed_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("contents");  // empty: no file
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "fr" << QByteArray() << "The French (Français) dictionary file \"%1spellcheck-fr.dct\" is missing.";
    QTest::newRow("damaged") << "nl" << QByteArray("not a dictionary at all, just text")
                             << "The Dutch (Nederlands) dictionary file \"%1spellcheck-nl.dct\" is damaged.";
    QTest::newRow("unknown language") << "xx" << QByteArray() << "This copy of Zandle does not know the language \"xx\".";
}

void RulesLanguage::missingOrDamagedDictionaryIsNamed()
{
    // Guards a language without its dictionary played with no word accepted,
    // or a box that does not say which file of which language is wrong.
    QFETCH(QString, code);
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(writeDictionary(folder + QStringLiteral("spellcheck.dct"), {"CAT"}));
    if (!contents.isEmpty()) {
        QFile file(folder + round::languageByCode(code)->dictionaryFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    round::SpellModule spell;
    QVERIFY(spell.openDictionary(folder));
    QString error;
    QVERIFY(!spell.openLanguage(code, &error));
    QCOMPARE(error, expected.contains(u'%') ? expected.arg(folder) : expected);
    QVERIFY(!spell.isOpen(code));
    QVERIFY(spell.isOpen());   // English stays open
}

QTEST_GUILESS_MAIN(RulesLanguage)
#include "tst_rules_language.moc"
