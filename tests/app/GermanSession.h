#pragma once
// A German session for whole running copies: a data folder with a small
// German dictionary (or none), the German rules and a known German board.
#include "SessionTable.h"

#include "app/ChosenRules.h"
#include "words/DictionaryBuilder.h"
#include "round/Language.h"

namespace zandle_test {

//   H U N D
//   T I E R
//   B Ä R X
//   Ö L Q Z
inline const QString kGerman = QStringLiteral("HUNDTIERBÄRXÖLQZ");

inline round::Letters germanBoard(bool widened)
{
    round::Letters letters;
    for (int k = 0; k < kGerman.size(); ++k)
        letters[std::size_t(k)] = widened && kGerman[k] == u'Q' ? QStringLiteral("QU") : QString(kGerman[k]);
    return letters;
}

// A data folder whose German dictionary holds a few words (none of them
// English, one with a letter of German's own), or none at all.
struct GermanData {
    DataFolder data;
    explicit GermanData(bool withGerman)
    {
        if (!withGerman)
            return;
        words::DictionaryBuilder builder(round::languageByCode(u"de")->alphabet());
        for (const char* word : {"HUND", "TIER", "BIER", "HIER", "RIND", "B\xC4R"})
            builder.add(word);
        data.write(QStringLiteral("spellcheck-de.dct"), builder.build().bytes);
    }
    QString path() const { return data.path(); }
};

inline round::GameRules germanRules() { return app::chosenRules(4, 3, round::RoundMode::Timed, QStringLiteral("de")); }

// `host` hosts a German session as "ann".
inline bool hostGerman(Game& host)
{
    host.copy->round.setRules(germanRules());
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(host.w(), 1)->trigger();
    return host.copy->lobbyConnection.service && host.copy->lobbyConnection.service->isOpen();
}

}  // namespace zandle_test
