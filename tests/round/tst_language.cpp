// Each language's letters: what a typed or listed word becomes, and what
// each face of its cubes reads.

#include "round/Language.h"

#include <QTest>

using namespace zandle;
using namespace zandle::round;

// Each data function fills the rows that its slot of the same name fetches, so a failure names the
// language and case that broke.
class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // Walks the whole language table. English is reached by the empty code, and an unknown code
    // finds nothing.
    void everyLanguageHasItsAlphabet()
    {
        // Collects each code already seen, so that a repeated code fails at the check below.
        QSet<QString> codes;
        for (const Language& language : languages()) {
            QVERIFY2(words::Alphabet::fromLetters(language.letters).has_value(), qPrintable(language.englishName));
            QVERIFY(language.alphabet().size() == language.letters.size());
            // Every language has the Q face reading QU, not only English.
            QVERIFY(language.twoLetterFaces.contains(TwoLetterFace{u'Q', QStringLiteral("QU")}));
            // A face or a fold the language's alphabet cannot spell would
            // give words its dictionary can never hold.
            for (const TwoLetterFace& face : language.twoLetterFaces) {
                // A two-letter face is exactly two characters, which is how cells() tells a
                // two-letter face from a plain letter.
                QCOMPARE(face.letters.size(), 2);
                QVERIFY2(language.alphabet().spells(face.letters), qPrintable(face.letters));
            }
            for (const LetterFold& fold : language.folds)
                QVERIFY2(language.alphabet().spells(fold.to), qPrintable(fold.to));
            QVERIFY(!codes.contains(language.code));
            codes.insert(language.code);
            // Compares pointers: the lookup by code must return this very table entry, not an
            // equal copy.
            QCOMPARE(languageByCode(language.code), &language);
        }
        QCOMPARE(&english(), languageByCode(u""));
        QVERIFY(english().alphabet().isLatin());
        QCOMPARE(languageByCode(u"xx"), nullptr);
    }

    // Rows are a language code (empty for English), a word as typed or listed, and what it folds
    // to. An empty result means the word is refused, as for digits, apostrophes, hyphens or
    // another script. The rows show that which marks a language keeps is its own choice. German
    // keeps Ä but drops the é of a borrowed word and turns ß into SS. Danish turns a borrowed ä
    // into its own Æ.
    void fold_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("folded");
        QTest::newRow("en café") << "" << "café" << "CAFE";
        QTest::newRow("en œuvre") << "" << "œuvre" << "OEUVRE";
        QTest::newRow("en digit") << "" << "b2b" << "";
        QTest::newRow("en apostrophe") << "" << "don't" << "";
        QTest::newRow("de umlauts stay") << "de" << "Mädchen" << "MÄDCHEN";
        QTest::newRow("de capital umlaut") << "de" << "Übung" << "ÜBUNG";
        QTest::newRow("de sharp s") << "de" << "Straße" << "STRASSE";
        QTest::newRow("de borrowed accent") << "de" << "Café" << "CAFE";
        QTest::newRow("fr accents drop") << "fr" << "élève" << "ELEVE";
        QTest::newRow("fr cedilla drops") << "fr" << "garçon" << "GARCON";
        QTest::newRow("fr ligature") << "fr" << "cœur" << "COEUR";
        QTest::newRow("fr elision refused") << "fr" << "aujourd'hui" << "";
        QTest::newRow("es eñe stays") << "es" << "año" << "AÑO";
        QTest::newRow("es accent drops") << "es" << "canción" << "CANCION";
        QTest::newRow("es diaeresis drops") << "es" << "pingüino" << "PINGUINO";
        QTest::newRow("it accent drops") << "it" << "città" << "CITTA";
        QTest::newRow("pt cedilla stays") << "pt" << "coração" << "CORAÇAO";
        QTest::newRow("pt-BR tilde drops") << "pt-BR" << "mãe" << "MAE";
        QTest::newRow("nl diaeresis drops") << "nl" << "ideeën" << "IDEEEN";
        QTest::newRow("nl ij ligature") << "nl" << "ĳs" << "IJS";
        QTest::newRow("sv ring stays") << "sv" << "måste" << "MÅSTE";
        QTest::newRow("sv acute drops") << "sv" << "idé" << "IDE";
        QTest::newRow("da ae stays") << "da" << "æble" << "ÆBLE";
        QTest::newRow("da borrowed umlaut") << "da" << "märke" << "MÆRKE";
        QTest::newRow("nb slashed o stays") << "nb" << "brød" << "BRØD";
        QTest::newRow("hyphen refused") << "nb" << "e-post" << "";
        QTest::newRow("other script refused") << "de" << "ΑΒΓ" << "";
    }
    // Besides the expected text, a non-empty fold must be spellable in the language's own
    // alphabet, so the word could sit in its dictionary.
    void fold()
    {
        QFETCH(QString, code);
        QFETCH(QString, word);
        QFETCH(QString, folded);
        const Language* language = languageByCode(code);
        QVERIFY(language);
        QCOMPARE(language->fold(word), folded);
        // An empty fold is a refusal, so there is nothing to spell.
        if (!folded.isEmpty())
            QVERIFY(language->alphabet().spells(folded));
    }

    // A face is one character. Letters is what that character reads in the language, and empty
    // when it is no face there: lower case, or another language's letter such as Ĳ in French.
    void faces_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("letters");
        QTest::newRow("en Q reads QU") << "" << "Q" << "QU";
        QTest::newRow("en letter") << "" << "E" << "E";
        QTest::newRow("en no umlaut face") << "" << "Ä" << "";
        QTest::newRow("de umlaut face") << "de" << "Ä" << "Ä";
        QTest::newRow("de Q reads QU") << "de" << "Q" << "QU";
        QTest::newRow("nl IJ face") << "nl" << "Ĳ" << "IJ";
        QTest::newRow("nl plain I") << "nl" << "I" << "I";
        QTest::newRow("fr no IJ face") << "fr" << "Ĳ" << "";
        QTest::newRow("lower case is no face") << "de" << "e" << "";
    }
    void faces()
    {
        QFETCH(QString, code);
        QFETCH(QString, face);
        QFETCH(QString, letters);
        const Language* language = languageByCode(code);
        QVERIFY(language);
        QCOMPARE(language->faceLetters(face.at(0)), letters);
        // isFace must agree with faceLetters: a character is a face exactly when it reads some
        // letters.
        QCOMPARE(language->isFace(face.at(0)), !letters.isEmpty());
    }

    // Cells are checked without a language. A two-letter face may arrive either as its single face
    // character or as its two letters, and both forms must read the same.
    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("letters");  // what the cell spells
        QTest::addColumn<QString>("face");     // how a board text writes it
        QTest::newRow("Q face as sent") << "Q" << "QU" << "Q";
        QTest::newRow("Q face as shown") << "QU" << "QU" << "Q";
        QTest::newRow("IJ face as dealt") << "Ĳ" << "IJ" << "Ĳ";
        QTest::newRow("IJ face as shown") << "IJ" << "IJ" << "Ĳ";
        QTest::newRow("one letter") << "E" << "E" << "E";
        QTest::newRow("own letter") << "Ä" << "Ä" << "Ä";
        QTest::newRow("two letters of no face") << "EA" << "" << "";
        QTest::newRow("a face's letters reversed") << "UQ" << "" << "";
        QTest::newRow("three letters") << "QUA" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void cells()
    {
        // Guards a board cell read differently by the solver, the path
        // finder and the history: the Q and Ĳ faces in either form.
        QFETCH(QString, cell);
        QFETCH(QString, letters);
        QFETCH(QString, face);
        QCOMPARE(cellLetters(cell), letters);
        QCOMPARE(cellFace(cell), face);
        // True only for a two-character cell that reads as a face. "QU" and "IJ" pass, while "EA",
        // "UQ" and the one-character "Q" do not.
        QCOMPARE(isTwoLetterFace(cell), cell.size() == 2 && !letters.isEmpty());
    }
};

// Runs the tests under a core application with no windows, as nothing here draws.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
