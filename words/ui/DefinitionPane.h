#pragma once

#include "words/Definitions.h"

#include <QTextBrowser>

namespace zandle::words {

// A read-only pane that shows what one word means: each base form the word
// reaches with its part of speech and numbered senses, or that there is no
// entry. It takes keyboard focus (Tab), scrolls with the keys, and gives a
// screen reader the word as its name and the meanings as its text.
class DefinitionPane : public QTextBrowser {
    Q_OBJECT
public:
    explicit DefinitionPane(QWidget* parent = nullptr);

    // Shows the result of looking up `lookup.entry.word`.
    void showLookup(const DefinitionLookup& lookup);
    // Shows the hint for when no word is chosen.
    void showNothing();

    // The word shown, empty when none.
    QString word() const { return m_word; }
    // What a screen reader hears: the meanings as sentences.
    QString plainMeaning() const { return m_plain; }

private:
    QString m_word;
    QString m_plain;
};

} // namespace zandle::platform
