// The pieces of the wire format that can be checked without sockets.

#include "platform/session/Message.h"
#include "platform/session/Wire.h"

#include <QtEndian>
#include <QtTest>

using namespace zandle::platform::session;
namespace wire = zandle::platform::session::wire;

// Checks the wire format on bytes in memory: message fields, frame cutting, readers and writers,
// name cleaning and look-alike skeletons, discovery datagrams, join proofs and host-text kinds.
// Each slot builds its own objects, so the slots share no state and may run in any order.
class SessionWireTest : public QObject {
    Q_OBJECT

private slots:
    // Writes longs and strings, including an empty string and non-ASCII text, then reads them back
    // in the same order through a second Message built from the bytes. Past the last field both
    // readers must give an error instead of a value.
    void messageReadsBackWhatWasWritten()
    {
        Message m;
        m.writeLong(3);
        m.writeString(QStringLiteral("<~~~>DICE=ABCDEFGHIJKLMNOP<~~~>"));
        m.writeLong(-2147467259);
        m.writeString(QString());
        m.writeString(QStringLiteral("Zoë ✓"));
        // A Message built from raw bytes reads from their start, so this is the reading side of
        // the round trip.
        Message r(m.bytes());
        QCOMPARE(*r.readLong(), 3);
        QCOMPARE(*r.readString(), QStringLiteral("<~~~>DICE=ABCDEFGHIJKLMNOP<~~~>"));
        QCOMPARE(*r.readLong(), -2147467259);
        QCOMPARE(*r.readString(), QString());
        QCOMPARE(*r.readString(), QStringLiteral("Zoë ✓"));
        // atEnd here means no padding or trailing bytes follow the last string.
        QVERIFY(r.atEnd());
        // The reads return an error value carrying kErrInvalidParams rather than a default value.
        QCOMPARE(r.readLong().error(), kErrInvalidParams);
        QCOMPARE(r.readString().error(), kErrInvalidParams);
    }

    // Each row is a buffer too short for what its leading field needs: too few bytes for a long,
    // or a string length larger than the three bytes that follow it.
    void messageRefusesTruncatedFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("long cut short") << QByteArray("\x01\x02", 2);
        QTest::newRow("string length beyond the end") << QByteArray("\x10\x00\x00\x00" "abc", 7);
        QTest::newRow("string length huge") << QByteArray("\xff\xff\xff\xff" "abc", 7);
    }

    void messageRefusesTruncatedFields()
    {
        QFETCH(QByteArray, bytes);
        Message m(bytes);
        // readString fails on every row: either there are fewer bytes than a length needs, or the
        // length runs past the end.
        QVERIFY(!m.readString());
        // With at least four bytes, the same bytes still read as a long, which proves the failed
        // string read did not move the position. With two bytes, even a long fails.
        if (bytes.size() < 4)
            QVERIFY(!m.readLong());
        else
            QVERIFY(m.readLong());   // the failed read left the position alone
    }

    // Feeds one stream of three frames (empty Ping, 3000-byte Data, empty Bye) into a fresh
    // FrameBuffer in chunks of 1, 2, 5 and 4096 bytes. However the bytes are split, the same three
    // frames must come out whole and in order.
    void framesAreCutFromAnyChunking()
    {
        const QByteArray a = wire::frame(wire::FrameType::Ping);
        const QByteArray b = wire::frame(wire::FrameType::Data, QByteArray(3000, 'd'));
        const QByteArray c = wire::frame(wire::FrameType::Bye);
        const QByteArray stream = a + b + c;
        // A chunk of 1 splits every header byte apart. A chunk of 4096 is larger than the whole
        // stream, so that pass hands everything in at once.
        for (int chunk : {1, 2, 5, 4096}) {
            wire::FrameBuffer buffer;
            QList<quint8> types;
            QList<int> sizes;
            for (int pos = 0; pos < stream.size(); pos += chunk) {
                buffer.append(stream.mid(pos, chunk));
                quint8 type = 0;
                QByteArray payload;
                wire::FrameBuffer::Next next;
                // Drains every complete frame after each append, since one chunk can complete
                // zero, one or several frames.
                while ((next = buffer.next(type, payload)) == wire::FrameBuffer::Next::Frame) {
                    types.append(type);
                    sizes.append(int(payload.size()));
                }
                // A valid partial stream must end in NeedMore and never be reported as Bad.
                QVERIFY(next == wire::FrameBuffer::Next::NeedMore);
            }
            // These are the type bytes the three FrameType values carry on the wire, in send
            // order.
            QCOMPARE(types, (QList<quint8>{0x30, 0x20, 0x31}));
            QCOMPARE(sizes, (QList<int>{0, 3000, 0}));
        }
    }

    // Rows for the 4-byte length header. Zero is bad because even the type byte is missing, and
    // one means a type with no payload. kMaxFrameBytes is the largest length allowed; anything
    // above it, up to the largest quint32, is bad.
    void badFrameHeadersAreRejectedAtOnce_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("bad");
        QTest::newRow("zero") << 0u << true;
        QTest::newRow("one (type only)") << 1u << false;
        QTest::newRow("the limit") << quint32(wire::kMaxFrameBytes) << false;
        QTest::newRow("one over the limit") << quint32(wire::kMaxFrameBytes + 1) << true;
        QTest::newRow("largest") << 0xFFFFFFFFu << true;
    }

    void badFrameHeadersAreRejectedAtOnce()
    {
        QFETCH(quint32, length);
        QFETCH(bool, bad);
        // The length goes in little-endian, which is how FrameBuffer must read it for these rows
        // to hold.
        QByteArray header(4, '\0');
        qToLittleEndian<quint32>(length, header.data());
        wire::FrameBuffer buffer;
        buffer.append(header);   // the header alone decides
        quint8 type = 0;
        QByteArray payload;
        // No body follows, so the good rows give NeedMore rather than Frame. Bad must come from
        // the length alone, without waiting for any payload.
        QCOMPARE(buffer.next(type, payload) == wire::FrameBuffer::Next::Bad, bad);
    }

    // Once one field fails, the Reader stays failed: ok() remains false, and later reads give
    // nothing from the buffer.
    void readerStopsAtTheFirstBadField()
    {
        wire::Writer w;
        w.i32(7).str(QStringLiteral("Ann"));
        QByteArray bytes = w.bytes();
        // Removing the last byte cuts into the string's bytes, so the int before it still reads
        // but the string cannot.
        bytes.chop(1);
        wire::Reader r(bytes);
        QCOMPARE(r.i32(), 7);
        r.str();
        QVERIFY(!r.ok());
        // 0 is what a failed Reader hands back, not a value taken from the bytes.
        QCOMPARE(r.i32(), 0);
        QVERIFY(!r.ok());

        // A string longer than the cap is refused on reading and cut on writing.
        wire::Writer longName;
        // The second argument lifts the writer's cap to 300, making a string longer than the
        // reader accepts.
        longName.str(QString(300, QLatin1Char('x')), 300);
        wire::Reader tooLong(longName.bytes());
        tooLong.str();
        QVERIFY(!tooLong.ok());
        wire::Writer capped;
        // Without a cap argument the writer cuts the string to kMaxNameChars. finished() then
        // confirms that nothing else follows in the bytes.
        capped.str(QString(300, QLatin1Char('x')));
        wire::Reader fine(capped.bytes());
        QCOMPARE(fine.str().size(), wire::kMaxNameChars);
        QVERIFY(fine.finished());
    }

    // Rows pair a raw name with its cleaned form. Control, separator, invisible and format
    // characters go, as do stray marks. Other spaces become an ordinary space, ends are trimmed
    // and marks compose onto their letter. The kMaxNameChars cap never splits a surrogate pair or
    // leaves a joiner hanging, and emoji sequences keep their joiners, selectors and tags.
    void namesAreCleaned_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Ann" << "Ann";
        QTest::newRow("line breaks") << "Ann\r\n*** fake notice" << "Ann*** fake notice";
        QTest::newRow("tab and bell") << QStringLiteral("A\tn\an") << "Ann";
        QTest::newRow("capped") << QString(100, QLatin1Char('z')) << QString(wire::kMaxNameChars, QLatin1Char('z'));
        // kMaxNameChars - 1 letters plus a two-unit emoji would be one unit over the cap, so the
        // whole emoji is dropped rather than half of it.
        QTest::newRow("surrogate pair not split")
            << QString(wire::kMaxNameChars - 1, QLatin1Char('a')) + QStringLiteral("😀")
            << QString(wire::kMaxNameChars - 1, QLatin1Char('a'));
        // Separators that break the player list's line.
        QTest::newRow("line separator") << QStringLiteral("Ann\u2028Host: game over") << "AnnHost: game over";
        QTest::newRow("paragraph separator") << QStringLiteral("Ann\u2029Bob") << "AnnBob";
        QTest::newRow("next line") << QStringLiteral("Ann\u0085Bob") << "AnnBob";
        // Invisible characters: alone they made an empty name, inside one a
        // name that differs from another without looking different.
        QTest::newRow("zero-width space") << QStringLiteral("A\u200Bnn") << "Ann";
        QTest::newRow("zero-width joiner between letters") << QStringLiteral("A\u200Dnn") << "Ann";
        QTest::newRow("zero-width non-joiner") << QStringLiteral("An\u200Cn") << "Ann";
        QTest::newRow("word joiner and BOM") << QStringLiteral("\u2060Ann\uFEFF") << "Ann";
        QTest::newRow("right-to-left override") << QStringLiteral("Ann\u202Egnp.exe") << "Anngnp.exe";
        QTest::newRow("soft hyphen") << QStringLiteral("An\u00ADn") << "Ann";
        QTest::newRow("Hangul filler") << QStringLiteral("Ann\u3164") << "Ann";
        QTest::newRow("braille blank") << QStringLiteral("\u2800Ann") << "Ann";
        QTest::newRow("variation selector on a letter") << QStringLiteral("An\uFE0Fn") << "Ann";
        QTest::newRow("stray tag characters") << QStringLiteral("Ann\U000E0041\U000E007F") << "Ann";
        // With nothing visible left, cleaning yields an empty name, and the following row does the
        // same for spaces alone.
        QTest::newRow("only zero-width characters") << QStringLiteral("\u200B\u200C\u200D\u2060\uFEFF") << "";
        QTest::newRow("only spaces") << QStringLiteral(" \u00A0\u3000 ") << "";
        QTest::newRow("spaces of every kind, ends trimmed")
            << QStringLiteral("\u00A0Ann\u2003Lee ") << "Ann Lee";
        // Of five marks on Z, the first composes into Ź and the next three stay. The fifth is
        // dropped, leaving four marks on the letter.
        QTest::newRow("marks piled on a letter") << QStringLiteral("Z\u0301\u0302\u0303\u0304\u0305oe")
                                                 << QStringLiteral("\u0179\u0302\u0303\u0304oe");   // Ź and three more
        QTest::newRow("mark without a letter") << QStringLiteral("\u0301Ann") << "Ann";
        QTest::newRow("composed") << QStringLiteral("Jose\u0301") << QStringLiteral("Jos\u00E9");
        // Emoji sequences keep what joins them into one picture.
        QTest::newRow("family sequence")
            << QStringLiteral("Ann \U0001F468\u200D\U0001F469\u200D\U0001F467")
            << QStringLiteral("Ann \U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("skin tone and joiner")
            << QStringLiteral("\U0001F469\U0001F3FD\u200D\U0001F4BB") << QStringLiteral("\U0001F469\U0001F3FD\u200D\U0001F4BB");
        QTest::newRow("heart on fire") << QStringLiteral("\u2764\uFE0F\u200D\U0001F525")
                                       << QStringLiteral("\u2764\uFE0F\u200D\U0001F525");
        // A joiner with nothing after it to join is removed.
        QTest::newRow("joiner after the last emoji") << QStringLiteral("\U0001F468\u200D") << QStringLiteral("\U0001F468");
        QTest::newRow("joiner between emoji and letter") << QStringLiteral("\U0001F468\u200DAnn")
                                                         << QStringLiteral("\U0001F468Ann");
        QTest::newRow("England's flag")
            << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F")
            << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
        QTest::newRow("keycap") << QStringLiteral("Ann 1\uFE0F\u20E3") << QStringLiteral("Ann 1\uFE0F\u20E3");
        // kMaxNameChars - 3 letters plus the two-unit man and the joiner fill the cap exactly. The
        // two-unit woman does not fit, and the joiner, now dangling, is dropped too.
        QTest::newRow("cut keeps no dangling joiner")
            << QString(wire::kMaxNameChars - 3, QLatin1Char('a')) + QStringLiteral("\U0001F468\u200D\U0001F469")
            << QString(wire::kMaxNameChars - 3, QLatin1Char('a')) + QStringLiteral("\U0001F468");
    }

    // Guards against names that break a line, hide, or draw over other rows
    // (a line separator, zero-width characters, piles of marks), and against
    // cleaning that breaks an emoji sequence apart.
    void namesAreCleaned()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Together with the next check, each expected value must be a fixed point of cleanName, so
        // a row whose output would clean further fails.
        QCOMPARE(wire::cleanName(input), expected);
        // Cleaning twice changes nothing.
        QCOMPARE(wire::cleanName(expected), expected);
    }

    void lookAlikeNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("alike");
        QTest::newRow("Cyrillic i") << "Bill" << QStringLiteral("B\u0456ll") << true;
        QTest::newRow("Cyrillic a, o, e, p, c") << "apple core"
                                                << QStringLiteral("\u0430\u0440\u0440l\u0435 \u0441\u043Er\u0435")
                                                << true;
        QTest::newRow("Greek omicron and nu") << "Ovo" << QStringLiteral("\u039F\u03BDo") << true;
        QTest::newRow("Greek capital alpha, beta") << "AB" << QStringLiteral("\u0391\u0392") << true;
        QTest::newRow("digit zero for O") << "BOB" << "B0B" << true;
        QTest::newRow("capital I for l") << "Al" << "AI" << true;
        QTest::newRow("rn for m") << "Sam" << "Sarn" << true;
        QTest::newRow("fullwidth letters") << "Ann" << QStringLiteral("\uFF21\uFF4E\uFF4E") << true;
        QTest::newRow("mathematical bold") << "Ann" << QStringLiteral("\U0001D400\U0001D427\U0001D427") << true;
        QTest::newRow("two spaces for one") << "Ann Lee" << "Ann  Lee" << true;
        QTest::newRow("different names") << "Ann" << "Bob" << false;
        QTest::newRow("letter case shows") << "bob" << "Bob" << false;
        QTest::newRow("accent shows") << QStringLiteral("Jos\u00E9") << "Jose" << false;
    }

    // Guards against one player passing for another with a name that looks
    // the same but is spelled with other letters.
    void lookAlikeNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, alike);
        // Only the equality of two skeletons is checked, never their content.
        QCOMPARE(wire::nameSkeleton(a) == wire::nameSkeleton(b), alike);
    }

    // Round-trips a discovery query and a reply for the same query id. Input one byte short or one
    // byte long is refused, and for the query so is a changed first byte.
    void discoveryDatagrams()
    {
        const QUuid app = kZandleApplicationGuid;
        const QByteArray query = wire::queryDatagram(1234, app);
        QCOMPARE(query.size(), wire::kQueryDatagramBytes);
        const auto q = wire::parseQuery(query);
        QVERIFY(q);
        QCOMPARE(q->queryId, 1234u);
        QCOMPARE(q->application, app);
        // Only a query of exactly kQueryDatagramBytes is accepted, so 100 bytes fails.
        QVERIFY(!wire::parseQuery(query.left(100)));
        QVERIFY(!wire::parseQuery(query + "x"));
        QByteArray wrongMagic = query;
        wrongMagic[0] = 'X';
        QVERIFY(!wire::parseQuery(wrongMagic));

        SessionData s;
        s.guidApplication = app;
        s.guidInstance = QUuid::createUuid();
        s.sessionName = QString(wire::kMaxNameChars, QChar(0x4E2D));   // the longest name, 3 bytes a character
        s.maxPlayers = 10;
        s.currentPlayers = 4;
        s.flags = kSessionPasswordRequired;
        s.hostPort = 47625;
        const QByteArray reply = wire::replyDatagram(1234, s);
        // With the longest name in a multi-byte encoding the reply is at its largest, so this
        // bounds every reply by the query's size.
        QVERIFY2(reply.size() <= query.size(), "an answer is never bigger than its question");
        const auto r = wire::parseReply(reply);
        QVERIFY(r);
        QCOMPARE(r->queryId, 1234u);
        QCOMPARE(r->session.guidInstance, s.guidInstance);
        QCOMPARE(r->session.sessionName, s.sessionName);
        QCOMPARE(r->session.currentPlayers, 4);
        QCOMPARE(r->session.maxPlayers, 10);
        QCOMPARE(r->session.flags, kSessionPasswordRequired);
        QCOMPARE(r->session.hostPort, quint16(47625));
        // The reply also has an exact length: one byte fewer or one more is refused.
        QVERIFY(!wire::parseReply(reply.left(reply.size() - 1)));
        QVERIFY(!wire::parseReply(reply + "x"));
    }

    // The join proof has kProofBytes bytes, never carries the password text, and is the same for
    // the same inputs. It changes when the password (even only its case), the nonce or the session
    // changes.
    void proofDependsOnPasswordNonceAndSession()
    {
        const QByteArray nonce(wire::kNonceBytes, 'n');
        const QUuid session = QUuid::createUuid();
        const QByteArray proof = wire::joinProof(QStringLiteral("pw"), nonce, session);
        QCOMPARE(proof.size(), wire::kProofBytes);
        QVERIFY(!proof.contains("pw"));
        QCOMPARE(wire::joinProof(QStringLiteral("pw"), nonce, session), proof);
        QVERIFY(wire::joinProof(QStringLiteral("pW"), nonce, session) != proof);
        QVERIFY(wire::joinProof(QStringLiteral("pw"), QByteArray(wire::kNonceBytes, 'm'), session) != proof);
        QVERIFY(wire::joinProof(QStringLiteral("pw"), nonce, QUuid::createUuid()) != proof);
    }

    // Rows for host text. Dotted IPv4 (trimmed of blanks) and IPv6 literals, DNS names of one or
    // more labels, and the .invalid suffix in any case are recognised. Text breaking those forms
    // is malformed.
    void hostTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        using K = wire::HostTextKind;
        QTest::newRow("dotted") << "192.168.1.10" << int(K::Literal);
        QTest::newRow("dotted with blanks around") << " 10.0.0.5 " << int(K::Literal);
        QTest::newRow("zeros") << "0.0.0.0" << int(K::Literal);
        QTest::newRow("octet 256") << "10.0.0.256" << int(K::Malformed);
        QTest::newRow("three parts") << "10.0.5" << int(K::Malformed);
        // A trailing dot is accepted after a name, as the reserved row shows, but makes a dotted
        // number malformed.
        QTest::newRow("trailing dot number") << "10.0.0.5." << int(K::Malformed);
        QTest::newRow("name") << "games.example.org" << int(K::Name);
        QTest::newRow("single label") << "zandlehost" << int(K::Name);
        QTest::newRow("reserved invalid") << "nowhere.invalid" << int(K::ReservedInvalid);
        QTest::newRow("reserved invalid, any case") << "NoWhere.INVALID." << int(K::ReservedInvalid);
        QTest::newRow("blank") << "a b" << int(K::Malformed);
        QTest::newRow("underscore") << "a_b.org" << int(K::Malformed);
        QTest::newRow("leading hyphen") << "-a.org" << int(K::Malformed);
        QTest::newRow("empty label") << "a..org" << int(K::Malformed);
        // A label of 64 characters is one more than a DNS label may hold, so the whole name is
        // malformed.
        QTest::newRow("label too long") << QString(64, QLatin1Char('a')) + QStringLiteral(".org") << int(K::Malformed);
        QTest::newRow("ipv6 literal") << "::1" << int(K::Literal);
        QTest::newRow("bad ipv6") << "::g" << int(K::Malformed);
        QTest::newRow("empty") << "" << int(K::Malformed);
    }

    void hostTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        // Kinds are compared as ints because the data column stores them as ints.
        QCOMPARE(int(wire::classifyHostText(text)), kind);
    }
};

// Runs the slots under a core application without a GUI, which is all these socket-free checks
// need.
QTEST_GUILESS_MAIN(SessionWireTest)
#include "tst_session_wire.moc"
