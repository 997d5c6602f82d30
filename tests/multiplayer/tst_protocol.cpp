// The round protocol as one table: every message's exact bytes both ways,
// what older copies send, and what is malformed.

#include "multiplayer/Protocol.h"
#include "platform/session/Message.h"
#include "round/RoundState.h"

#include <QtTest>

using namespace zandle::multiplayer;
using namespace zandle::multiplayer::protocol;

// Checks the round protocol's encoder and decoder as data-driven QtTest tables. Each table pairs a
// Message with the session kind and text it must travel as, or pairs raw bytes with the Fault they
// must produce. The expected bytes are built by the helpers below through the session service's
// own Message writer, so encode is compared with bytes made outside the codec. bothWays checks
// both directions. olderCopiesText checks looser text that is still accepted, malformed checks
// refusals, and typedLineIsNeverATag checks that typed chat never decodes as a tag. The metatype
// declarations let Message and Fault be used as QTest data columns.
Q_DECLARE_METATYPE(zandle::multiplayer::protocol::Message)
Q_DECLARE_METATYPE(zandle::multiplayer::protocol::Fault)

namespace {

// What the session service carries: the kind as 4 bytes little-endian, then
// the text's UTF-8 length as 4 bytes little-endian and the bytes.
QByteArray wire(qint32 kind, const QString& text)
{
    // The expected framing comes from the session writer, not from encode, so bothWays can catch
    // encode and the session format drifting apart.
    zandle::platform::session::Message m;
    m.writeLong(kind);
    m.writeString(text);
    return m.bytes();
}

// Fills one single-letter cell per char and stops at the terminating NUL. The caller must pass no
// more chars than Letters holds. For example, "CATSOQIEDRNXGUMP" fills 16 cells.
zandle::round::Letters board(const char* cells)
{
    zandle::round::Letters letters;
    for (std::size_t i = 0; cells[i] != 0; ++i)
        letters[i] = QString(QLatin1Char(cells[i]));
    return letters;
}

// A board of faces that are not all Latin-1 bytes (Ä, the Dutch Ĳ).
zandle::round::Letters faces(const QString& cells)
{
    zandle::round::Letters letters;
    for (qsizetype i = 0; i < cells.size(); ++i)
        letters[std::size_t(i)] = QString(cells[i]);
    return letters;
}

// Gives the failure text for QVERIFY2, so a failing row prints what decode actually produced
// rather than just false.
QString show(const Decoded& d)
{
    if (const auto* bad = std::get_if<Malformed>(&d))
        return QStringLiteral("malformed: ") + describe(bad->fault) + QStringLiteral(" / ") + bad->text;
    // This is reached only when the Malformed check above failed. std::get throws
    // std::bad_variant_access if d holds no Message either.
    const Message& m = std::get<Message>(d);
    return nameOf(m) + QStringLiteral(" / ") + textOf(m);
}

}  // namespace

// QtTest calls each _data slot before its test slot and runs the test once per row it added.
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void bothWays_data();
    void bothWays();
    void olderCopiesText_data();
    void olderCopiesText();
    void malformed_data();
    void malformed();
    void typedLineIsNeverATag_data();
    void typedLineIsNeverATag();
};

void ProtocolTest::bothWays_data()
{
    // Each row holds the message, the session kind it travels under, and the exact text that
    // follows the kind.
    QTest::addColumn<Message>("message");
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QString>("text");
    // The ids are a seven-digit, a negative and a one-digit number, so the rows show ids written
    // as plain signed decimals; for example, bob travels as -99.
    const PlayerId ann = 1234567, bob = -99, cy = 7;
    // Kind 3 carries messages for everybody and kind 68 carries messages for one player, as the
    // WrongKind rows in malformed_data confirm. An older copy's request is the bare tag plus a
    // closing marker.
    QTest::newRow("state request of an older copy") << Message{StateRequest{}} << 3 << "<~~~>STATE<~~~>";
    QTest::newRow("state request, plays the host's rules") << Message{StateRequest{true}} << 3
                                                            << "<~~~>STATE<~~~>RULES";
    // Rules travel as width x height, then the word length after a comma; for example, Rules{5, 5,
    // 4} becomes "5x5,4".
    QTest::newRow("rules 4x4, 3 letters") << Message{Rules{4, 4, 3}} << 68 << "<~~~>RULES=4x4,3";
    QTest::newRow("rules 5x5, 4 letters") << Message{Rules{5, 5, 4}} << 68 << "<~~~>RULES=5x5,4";
    QTest::newRow("rules 6x6, 5 letters") << Message{Rules{6, 6, 5}} << 68 << "<~~~>RULES=6x6,5";
    // English rules read as they always did; another language is a field
    // after them, which only copies that said LANGUAGES receive.
    QTest::newRow("rules in German") << Message{Rules{4, 4, 3, "de"}} << 68 << "<~~~>RULES=4x4,3,de";
    QTest::newRow("rules 5x5 in Brazilian Portuguese") << Message{Rules{5, 5, 4, "pt-BR"}} << 68
                                                       << "<~~~>RULES=5x5,4,pt-BR";
    // Language codes are joined by commas. With no codes, nothing follows the '='.
    QTest::newRow("languages of a copy") << Message{Languages{{"de", "fr", "pt-BR"}}} << 68
                                         << "<~~~>LANGUAGES=de,fr,pt-BR";
    QTest::newRow("languages of a copy with English alone") << Message{Languages{}} << 68 << "<~~~>LANGUAGES=";
    // Faces outside ASCII travel as themselves inside the UTF-8 text. Each face counts as one of
    // the 16 cells.
    QTest::newRow("German board") << Message{Board{faces(QStringLiteral("MÄDCHENSÜSXÖQABC"))}} << 3
                                  << QStringLiteral("<~~~>DICE=MÄDCHENSÜSXÖQABC<~~~>");
    QTest::newRow("Dutch board with the IJ face") << Message{Board{faces(QStringLiteral("\u0132SBEERQDAGENKLMN"))}}
                                                  << 3 << QStringLiteral("<~~~>DICE=\u0132SBEERQDAGENKLMN<~~~>");
    QTest::newRow("Danish 5x5 board") << Message{Board{faces(QStringLiteral("ÆØÅABCDEFGHIJKLMNOPRSTUVW"))}} << 3
                                      << QStringLiteral("<~~~>DICE=ÆØÅABCDEFGHIJKLMNOPRSTUVW<~~~>");
    // The round flag is one digit glued to the name with no separator, so a reader must take the
    // last character as the flag. "R2D20" is the name R2D2 with no round running.
    QTest::newRow("state answer, a round runs") << Message{StateAnswer{"Ann", true}} << 68 << "<~~~>STATE=Ann1";
    QTest::newRow("state answer, no round") << Message{StateAnswer{"Bob (2)", false}} << 68 << "<~~~>STATE=Bob (2)0";
    QTest::newRow("state answer, name ends in a digit") << Message{StateAnswer{"R2D2", false}} << 68
                                                         << "<~~~>STATE=R2D20";
    // Player ids follow the marker, separated by commas. A Start with no ids still ends in the
    // marker, as the next row shows.
    QTest::newRow("start with the players") << Message{Start{QList<PlayerId>{ann, bob, cy}}} << 3
                                            << "<~~~>START<~~~>1234567,-99,7";
    QTest::newRow("start of an older host") << Message{Start{}} << 3 << "<~~~>START<~~~>";
    // HOLD is appended after a marker only when the flag is true. With false, as in the 5:00 row,
    // the text ends at the number.
    QTest::newRow("round length 1:30") << Message{RoundLength{90, true}} << 3 << "<~~~>TIME=90<~~~>HOLD";
    QTest::newRow("round length 3:00") << Message{RoundLength{180, true}} << 3 << "<~~~>TIME=180<~~~>HOLD";
    QTest::newRow("round length 5:00, play on its own") << Message{RoundLength{300, false}} << 3 << "<~~~>TIME=300";
    // A board ends in a marker. Its text holds 16, 25 or 36 letters for the 4x4, 5x5 and 6x6 rows.
    QTest::newRow("board") << Message{Board{board("CATSOQIEDRNXGUMP")}} << 3 << "<~~~>DICE=CATSOQIEDRNXGUMP<~~~>";
    QTest::newRow("5x5 board") << Message{Board{board("CATSOQIEDRNXGUMPABCDEFGHI")}} << 3
                               << "<~~~>DICE=CATSOQIEDRNXGUMPABCDEFGHI<~~~>";
    QTest::newRow("6x6 board") << Message{Board{board("CATSOQIEDRNXGUMPABCDEFGHIJKLMNOPQRST")}} << 3
                               << "<~~~>DICE=CATSOQIEDRNXGUMPABCDEFGHIJKLMNOPQRST<~~~>";
    // Some tags end right after the name, like READY, WORD and SCORE, while others carry a closing
    // marker. Each row pins its exact form.
    QTest::newRow("ready") << Message{Ready{}} << 3 << "<~~~>READY";
    QTest::newRow("play") << Message{Play{}} << 3 << "<~~~>PLAY<~~~>";
    QTest::newRow("word") << Message{Word{"QUITE"}} << 3 << "<~~~>WORD=QUITE";
    QTest::newRow("done") << Message{Done{}} << 3 << "<~~~>DONE<~~~>";
    QTest::newRow("end game") << Message{EndGame{}} << 3 << "<~~~>ENDGAME<~~~>";
    // Counts travel as id:count pairs separated by commas. An empty Score drops the marker, unlike
    // an empty Start.
    QTest::newRow("score with counts") << Message{Score{QList<WordCount>{{ann, 3}, {bob, 0}}}} << 3
                                       << "<~~~>SCORE<~~~>1234567:3,-99:0";
    QTest::newRow("score of an older host") << Message{Score{}} << 3 << "<~~~>SCORE";
    QTest::newRow("restart") << Message{Restart{}} << 3 << "<~~~>RESTART<~~~>";
    QTest::newRow("abort after a time-out") << Message{Abort{false}} << 3 << "<~~~>ABORT<~~~>";
    // ENDED follows the marker only when the flag is true. With false, the text stops at the
    // marker.
    QTest::newRow("abort, ended before play") << Message{Abort{true}} << 3 << "<~~~>ABORT<~~~>ENDED";
    // Chat lines carry the raw text with no tag or marker. This includes the empty string and a
    // character outside the Basic Multilingual Plane.
    QTest::newRow("chat line") << Message{ChatLine{"hello there"}} << 3 << "hello there";
    QTest::newRow("empty chat line") << Message{ChatLine{""}} << 3 << "";
    QTest::newRow("chat line, not Latin") << Message{ChatLine{"Zo\u00eb \U0001F469"}} << 3 << "Zo\u00eb \U0001F469";
    QTest::newRow("private line") << Message{PrivateLine{"psst"}} << 68 << "psst";
    // A view is WATCH= followed by the round length and a second number, then parts separated by
    // markers: the board, the player ids, id:word entries in filing order (ann appears twice), and
    // a last list of ids.
    QTest::newRow("a spectator's view") << Message{Watch{180, 140250, board("CATSOQIEDRNXGUMP"), {ann, bob},
                                                         {{ann, "CAT"}, {bob, "QUIT"}, {ann, "TIE"}}, {bob}}}
                                         << 68
                                         << QStringLiteral("<~~~>WATCH=180,140250<~~~>CATSOQIEDRNXGUMP<~~~>%1,%2<~~~>"
                                                           "%1:CAT,%2:QUIT,%1:TIE<~~~>%2")
                                                .arg(ann)
                                                .arg(bob);
    // An empty last part still leaves its separating marker, so the text ends in "<~~~>".
    QTest::newRow("a spectator's view of a German round")
        << Message{Watch{180, 1000, faces(QStringLiteral("MÄDCHENSÜSXÖQABC")), {ann}, {{ann, "MÄDCHEN"}}, {}}} << 68
        << QStringLiteral("<~~~>WATCH=180,1000<~~~>MÄDCHENSÜSXÖQABC<~~~>%1<~~~>%1:MÄDCHEN<~~~>").arg(ann);
    // What a copy reads beyond the last version, said to the host; LEFTOUT=
    // and REMOVED= go only to copies that named them.
    QTest::newRow("features") << Message{Features{{"LEFTOUT", "REMOVED"}}} << 68 << "<~~~>FEATURES=LEFTOUT,REMOVED";
    // With no features, nothing follows the '='.
    QTest::newRow("features of a copy that reads nothing new") << Message{Features{}} << 68 << "<~~~>FEATURES=";
    QTest::newRow("left out, no answer") << Message{LeftOut{bob, false}} << 68 << "<~~~>LEFTOUT=-99";
    // AWAY follows the id only when the connection was lost.
    QTest::newRow("left out, connection lost") << Message{LeftOut{ann, true}} << 68 << "<~~~>LEFTOUT=1234567<~~~>AWAY";
    QTest::newRow("removed") << Message{Removed{cy}} << 68 << "<~~~>REMOVED=7";
    // With no words and an empty last list, two markers meet with nothing between them, and the
    // text still ends in a marker.
    QTest::newRow("a spectator's view, nothing filed yet")
        << Message{Watch{90, 0, board("CATSOQIEDRNXGUMPABCDEFGHI"), {ann}, {}, {}}} << 68
        << QStringLiteral("<~~~>WATCH=90,0<~~~>CATSOQIEDRNXGUMPABCDEFGHI<~~~>%1<~~~><~~~>").arg(ann);
}

// Guards against copies of this version and earlier ones misreading each
// other: each message is exactly these bytes, and these bytes are exactly it.
void ProtocolTest::bothWays()
{
    // kindOf and textOf are compared apart from encode, so a failing row shows which of the two
    // drifted.
    QFETCH(Message, message);
    QFETCH(qint32, kind);
    QFETCH(QString, text);
    const QByteArray bytes = wire(kind, text);
    QCOMPARE(kindOf(message), kind);
    QCOMPARE(textOf(message), text);
    QCOMPARE(encode(message), bytes);
    // Decoding the expected bytes and comparing with == catches any field that is written but not
    // read back, or read but not written.
    const Decoded back = decode(bytes);
    QVERIFY2(std::holds_alternative<Message>(back), qPrintable(show(back)));
    QVERIFY2(std::get<Message>(back) == message, qPrintable(show(back)));
}

void ProtocolTest::olderCopiesText_data()
{
    // The column order here puts the input first and the expected message last, the reverse of
    // bothWays.
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Message>("message");
    // Receivers compare the tag and read only what the protocol says.
    QTest::newRow("round length 90") << 3 << "<~~~>TIME=90" << Message{RoundLength{90, false}};
    // Here the lowercase "zz" after 16 capitals is ignored. In contrast, malformed_data refuses a
    // 17th capital letter as BadBoard.
    QTest::newRow("board: what follows the letters is not read") << 3 << "<~~~>DICE=CATSOQIEDRNXGUMPzz"
                                                                 << Message{Board{board("CATSOQIEDRNXGUMP")}};
    // A missing closing marker, or a marker with no list after it, reads the same as the canonical
    // form.
    QTest::newRow("done without its closing marker") << 3 << "<~~~>DONE" << Message{Done{}};
    QTest::newRow("start without its closing marker") << 3 << "<~~~>START" << Message{Start{}};
    QTest::newRow("start with its marker and no list") << 3 << "<~~~>START<~~~>" << Message{Start{}};
    QTest::newRow("score with a marker and no counts") << 3 << "<~~~>SCORE<~~~>" << Message{Score{}};
    // Any text after the ABORT marker other than ENDED reads as a plain abort with the flag false.
    QTest::newRow("abort with anything after it") << 3 << "<~~~>ABORT<~~~>later" << Message{Abort{false}};
    QTest::newRow("state request of any spelling") << 3 << "<~~~>STATE" << Message{StateRequest{}};
    // Only the flag itself says a copy plays the host's rules.
    QTest::newRow("state request with another word after it") << 3 << "<~~~>STATE<~~~>RULESX"
                                                               << Message{StateRequest{}};
    // A zero-width space inside each marker stops it from matching, so the whole line decodes as
    // chat. This is the form typed lines are given before sending.
    QTest::newRow("a typed marker, broken") << 3 << QStringLiteral("<\u200B~~~>ENDGAME<\u200B~~~>")
                                           << Message{ChatLine{QStringLiteral("<\u200B~~~>ENDGAME<\u200B~~~>")}};
    // An empty word is accepted. malformed_data checks only the upper end of word length.
    QTest::newRow("empty word") << 3 << "<~~~>WORD=" << Message{Word{""}};
}

// Guards against a copy of this version rejecting what an earlier one sends.
void ProtocolTest::olderCopiesText()
{
    QFETCH(qint32, kind);
    QFETCH(QString, text);
    QFETCH(Message, message);
    // Only decoding is checked here, because encoding these messages gives the canonical text of
    // bothWays, not this looser text.
    const Decoded d = decode(wire(kind, text));
    QVERIFY2(std::holds_alternative<Message>(d), qPrintable(show(d)));
    QVERIFY2(std::get<Message>(d) == message, qPrintable(show(d)));
}

void ProtocolTest::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Fault>("fault");
    // This is kind 3 as four little-endian bytes with nothing after it, so the length field is
    // missing.
    const QByteArray kindOnly = QByteArray::fromHex("03000000");
    QTest::newRow("nothing") << QByteArray() << Fault::Unreadable;
    QTest::newRow("a kind and no text") << kindOnly << Fault::Unreadable;
    // The length field ff000000 reads as 255, but only 3 bytes follow it.
    QTest::newRow("a text longer than the message") << kindOnly + QByteArray::fromHex("ff000000") + "abc"
                                                   << Fault::Unreadable;
    // A byte after a complete text is refused, not ignored.
    QTest::newRow("bytes after the text") << wire(3, "hi") + "x" << Fault::Unreadable;
    // Kinds 5 and 69 are refused as unknown even when the text would be a valid tag under kind 3
    // or 68.
    QTest::newRow("kind 5") << wire(5, "hello") << Fault::UnknownKind;
    QTest::newRow("kind 69") << wire(69, "<~~~>READY") << Fault::UnknownKind;
    QTest::newRow("unknown tag") << wire(3, "<~~~>FOO") << Fault::UnknownTag;
    // A bare marker with no tag is an unknown tag, not a chat line.
    QTest::newRow("marker alone") << wire(3, "<~~~>") << Fault::UnknownTag;
    // A known tag sent under the other kind is refused as WrongKind before its fields are judged.
    QTest::newRow("state answer to everybody") << wire(3, "<~~~>STATE=Ann1") << Fault::WrongKind;
    QTest::newRow("ready to one player") << wire(68, "<~~~>READY") << Fault::WrongKind;
    // A state answer needs at least a trailing flag digit. Note that "Ann" alone is refused even
    // though its last letter could be taken as the flag.
    QTest::newRow("state answer without its flag") << wire(68, "<~~~>STATE=Ann") << Fault::BadStateAnswer;
    QTest::newRow("state answer, nothing after the tag") << wire(68, "<~~~>STATE=") << Fault::BadStateAnswer;
    QTest::newRow("rules to everybody") << wire(3, "<~~~>RULES=5x5,4") << Fault::WrongKind;
    // Each rules row changes one thing away from the accepted forms 4x4,3, 5x5,4 and 6x6,5, so
    // each refusal comes from that one change.
    QTest::newRow("rules: a side of 3") << wire(68, "<~~~>RULES=3x3,3") << Fault::BadRules;
    QTest::newRow("rules: a side of 7") << wire(68, "<~~~>RULES=7x7,4") << Fault::BadRules;
    // No board of the game is oblong: a copy told so waited for a board that never came.
    QTest::newRow("rules: 6x4") << wire(68, "<~~~>RULES=6x4,3") << Fault::BadRules;
    QTest::newRow("rules: 4x6") << wire(68, "<~~~>RULES=4x6,3") << Fault::BadRules;
    QTest::newRow("rules: 5x4 in German") << wire(68, "<~~~>RULES=5x4,3,de") << Fault::BadRules;
    QTest::newRow("rules: words of 2 letters") << wire(68, "<~~~>RULES=5x5,2") << Fault::BadRules;
    QTest::newRow("rules: words of 6 letters") << wire(68, "<~~~>RULES=5x5,6") << Fault::BadRules;
    QTest::newRow("rules: no height") << wire(68, "<~~~>RULES=5,4") << Fault::BadRules;
    QTest::newRow("rules: nothing") << wire(68, "<~~~>RULES=") << Fault::BadRules;
    QTest::newRow("rules: trailing text") << wire(68, "<~~~>RULES=5x5,4x") << Fault::BadRules;
    // The language field is refused when it is empty, holds a blank, is nine letters long, names
    // two codes, or is a single dash.
    QTest::newRow("rules: an empty language") << wire(68, "<~~~>RULES=4x4,3,") << Fault::BadRules;
    QTest::newRow("rules: a language with a blank") << wire(68, "<~~~>RULES=4x4,3,d e") << Fault::BadRules;
    QTest::newRow("rules: a language too long") << wire(68, "<~~~>RULES=4x4,3,abcdefghi") << Fault::BadRules;
    QTest::newRow("rules: two languages") << wire(68, "<~~~>RULES=4x4,3,de,fr") << Fault::BadRules;
    QTest::newRow("rules: a language that is a dash") << wire(68, "<~~~>RULES=4x4,3,-") << Fault::BadRules;
    QTest::newRow("languages to everybody") << wire(3, "<~~~>LANGUAGES=de") << Fault::WrongKind;
    QTest::newRow("languages: one named twice") << wire(68, "<~~~>LANGUAGES=de,de") << Fault::BadLanguages;
    QTest::newRow("languages: an empty one") << wire(68, "<~~~>LANGUAGES=de,,fr") << Fault::BadLanguages;
    QTest::newRow("languages: a path") << wire(68, "<~~~>LANGUAGES=../de") << Fault::BadLanguages;
    // The lambda's loop runs up to and including kMaxLanguages, so it builds kMaxLanguages + 1
    // codes, x0 through xN, one more than the limit.
    QTest::newRow("languages: more than any copy has")
        << wire(68, "<~~~>LANGUAGES=" + [] {
               QStringList codes;
               for (int i = 0; i <= kMaxLanguages; ++i)
                   codes << QStringLiteral("x%1").arg(i);
               return codes.join(u',');
           }()) << Fault::BadLanguages;
    // In each view row, every part but one is valid, so each fault comes from the single part
    // changed.
    QTest::newRow("view to everybody") << wire(3, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~><~~~>")
                                       << Fault::WrongKind;
    // 45 is not an accepted round length, and neither is a negative second number on the next row.
    QTest::newRow("view: a round length of 45")
        << wire(68, "<~~~>WATCH=45,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~><~~~>") << Fault::BadWatch;
    QTest::newRow("view: time left below 0")
        << wire(68, "<~~~>WATCH=180,-1<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~><~~~>") << Fault::BadWatch;
    QTest::newRow("view: a board of 15 letters")
        << wire(68, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUM<~~~>7<~~~><~~~>") << Fault::BadWatch;
    QTest::newRow("view: a word of a player not in the round")
        << wire(68, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~>8:CAT<~~~>") << Fault::BadWatch;
    QTest::newRow("view: a word that is no word")
        << wire(68, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~>7:C T<~~~>") << Fault::BadWatch;
    QTest::newRow("view: the end of a player not in the round")
        << wire(68, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~><~~~>8") << Fault::BadWatch;
    QTest::newRow("view: a part missing") << wire(68, "<~~~>WATCH=180,0<~~~>CATSOQIEDRNXGUMP<~~~>7<~~~>")
                                          << Fault::BadWatch;
    QTest::newRow("features to everybody") << wire(3, "<~~~>FEATURES=LEFTOUT") << Fault::WrongKind;
    // Feature names are refused when in lower case, empty, repeated, or 17 letters long. A list of
    // 17 names, A through Q, is also refused.
    QTest::newRow("features: lower case") << wire(68, "<~~~>FEATURES=leftout") << Fault::BadFeatures;
    QTest::newRow("features: an empty one") << wire(68, "<~~~>FEATURES=LEFTOUT,,REMOVED") << Fault::BadFeatures;
    QTest::newRow("features: one named twice") << wire(68, "<~~~>FEATURES=LEFTOUT,LEFTOUT") << Fault::BadFeatures;
    QTest::newRow("features: a name too long") << wire(68, "<~~~>FEATURES=" + QString(17, u'A')) << Fault::BadFeatures;
    QTest::newRow("features: more than any copy has")
        << wire(68, "<~~~>FEATURES=A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q") << Fault::BadFeatures;
    QTest::newRow("left out to everybody") << wire(3, "<~~~>LEFTOUT=7") << Fault::WrongKind;
    // LEFTOUT and REMOVED need exactly one nonzero numeric id. After LEFTOUT, only AWAY is
    // accepted as a flag, and REMOVED takes no flag at all.
    QTest::newRow("left out: nobody") << wire(68, "<~~~>LEFTOUT=") << Fault::BadPlayer;
    QTest::newRow("left out: player 0") << wire(68, "<~~~>LEFTOUT=0") << Fault::BadPlayer;
    QTest::newRow("left out: another reason") << wire(68, "<~~~>LEFTOUT=7<~~~>BORED") << Fault::BadPlayer;
    QTest::newRow("removed: not a number") << wire(68, "<~~~>REMOVED=Ann") << Fault::BadPlayer;
    QTest::newRow("removed: two players") << wire(68, "<~~~>REMOVED=7,8") << Fault::BadPlayer;
    QTest::newRow("removed: a flag after it") << wire(68, "<~~~>REMOVED=7<~~~>AWAY") << Fault::BadPlayer;
    // Only the lengths seen in bothWays decode: 90, 180 and 300. 45, an empty value, 100 and 1800
    // are all refused.
    QTest::newRow("round length 45") << wire(3, "<~~~>TIME=45") << Fault::BadLength;
    QTest::newRow("round length missing") << wire(3, "<~~~>TIME=") << Fault::BadLength;
    // The whole number is read: a first digit alone took these for 3:00.
    QTest::newRow("round length 100") << wire(3, "<~~~>TIME=100") << Fault::BadLength;
    // Trailing non-digits are refused rather than reading "1xx" as 1.
    QTest::newRow("round length 1xx") << wire(3, "<~~~>TIME=1xx") << Fault::BadLength;
    // 1800 is refused even though the HOLD part is well formed.
    QTest::newRow("round length 1800") << wire(3, "<~~~>TIME=1800<~~~>HOLD") << Fault::BadLength;
    // Lengths of 15, 17 and 49 letters match no board size, so they are refused.
    QTest::newRow("board of 15 letters") << wire(3, "<~~~>DICE=CATSOQIEDRNXGUM") << Fault::BadBoard;
    QTest::newRow("board of 17 letters") << wire(3, "<~~~>DICE=CATSOQIEDRNXGUMPA<~~~>") << Fault::BadBoard;
    QTest::newRow("board of 49 letters") << wire(3, "<~~~>DICE=" + QString(49, u'A') + "<~~~>") << Fault::BadBoard;
    // Each cell must be a capital letter of an accepted kind. Digits, lowercase letters including
    // ä, the Greek capital Ω and the sign × are refused, while capital Ä is accepted in bothWays.
    QTest::newRow("board with a digit") << wire(3, "<~~~>DICE=CATSOQIEDRNXGUM1<~~~>") << Fault::BadBoard;
    QTest::newRow("board in lower case") << wire(3, "<~~~>DICE=catsoqiedrnxgump<~~~>") << Fault::BadBoard;
    QTest::newRow("board with a lower-case ä") << wire(3, QStringLiteral("<~~~>DICE=CATSOQIEDRNXGUMä<~~~>"))
                                              << Fault::BadBoard;
    QTest::newRow("board with a Greek capital") << wire(3, QStringLiteral("<~~~>DICE=CATSOQIEDRNXGUM\u03A9<~~~>"))
                                               << Fault::BadBoard;
    QTest::newRow("board with ×") << wire(3, QStringLiteral("<~~~>DICE=CATSOQIEDRNXGUM\u00D7<~~~>")) << Fault::BadBoard;
    // Player lists are refused for an id of 0, a repeated id, eleven entries, or an entry that is
    // not a number.
    QTest::newRow("players: zero") << wire(3, "<~~~>START<~~~>1,0,2") << Fault::BadPlayers;
    QTest::newRow("players: twice") << wire(3, "<~~~>START<~~~>5,5") << Fault::BadPlayers;
    QTest::newRow("players: eleven") << wire(3, "<~~~>START<~~~>1,2,3,4,5,6,7,8,9,10,11") << Fault::BadPlayers;
    QTest::newRow("players: not a number") << wire(3, "<~~~>START<~~~>1,x") << Fault::BadPlayers;
    // Each count needs an id, a colon and a count that is not negative.
    QTest::newRow("counts: no colon") << wire(3, "<~~~>SCORE<~~~>12") << Fault::BadCounts;
    QTest::newRow("counts: negative") << wire(3, "<~~~>SCORE<~~~>12:-1") << Fault::BadCounts;
    // The word is 2 * kMaxCells + 1 capitals long, one past the length checked as the limit here.
    QTest::newRow("word longer than the largest board") << wire(3, "<~~~>WORD=" + QString(2 * zandle::round::kMaxCells + 1, u'A')) << Fault::LongWord;
}

// Guards against a malformed message vanishing without a trace or being
// half acted on: each is refused with what was wrong.
void ProtocolTest::malformed()
{
    // Besides the fault itself, describe must give a non-empty text for that fault, so every
    // refusal can be reported in words.
    QFETCH(QByteArray, bytes);
    QFETCH(Fault, fault);
    const Decoded d = decode(bytes);
    QVERIFY2(std::holds_alternative<Malformed>(d), qPrintable(show(d)));
    QCOMPARE(std::get<Malformed>(d).fault, fault);
    QVERIFY(!describe(fault).isEmpty());
}

void ProtocolTest::typedLineIsNeverATag_data()
{
    // Each row is the exact text of a tag that travels under kind 3, typed as a public chat line.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("privately");
    for (const char* tag : {"<~~~>ENDGAME<~~~>", "<~~~>START<~~~>", "<~~~>ABORT<~~~>", "<~~~>SCORE", "<~~~>WORD=RAIN",
                            "<~~~>DONE<~~~>", "<~~~>READY", "<~~~>STATE<~~~>", "<~~~>RESTART<~~~>", "<~~~>TIME=90",
                            "<~~~>PLAY<~~~>", "<~~~>DICE=AAAAAAAAAAAAAAAA<~~~>"})
        QTest::addRow("%s", tag) << QString::fromLatin1(tag) << false;
    // STATE= travels under kind 68, so it is typed as a private line instead.
    QTest::newRow("state answer typed privately") << QStringLiteral("<~~~>STATE=Hank0") << true;
    // The marker appears in the middle of the line, not at its start.
    QTest::newRow("marker inside a line") << QStringLiteral("see <~~~>ENDGAME<~~~> here") << false;
}

// Guards against a line a person typed steering the round: it goes out as a
// line, reads the same on every screen, and no copy takes it for a tag.
void ProtocolTest::typedLineIsNeverATag()
{
    QFETCH(QString, typed);
    QFETCH(bool, privately);
    // The line kind follows the row's flag, so the private row exercises the kind-68 path.
    const Message line = privately ? Message{PrivateLine{typed}} : Message{ChatLine{typed}};
    const QString sent = textOf(line);
    // After textOf, no unbroken marker may remain anywhere in the text.
    QVERIFY(!sent.contains(kMarker));
    // Removing every U+200B gives back the typed text exactly, so breaking the marker only inserts
    // zero-width spaces and the line shows the same on each screen.
    QCOMPARE(QString(sent).remove(QChar(0x200B)), typed);
    const Decoded d = decode(encode(line));
    QVERIFY2(std::holds_alternative<Message>(d), qPrintable(show(d)));
    const Message& back = std::get<Message>(d);
    // The line must come back as the same line kind, not as a tag and not as Malformed.
    QVERIFY(privately ? std::holds_alternative<PrivateLine>(back) : std::holds_alternative<ChatLine>(back));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ProtocolTest)
#include "tst_protocol.moc"
