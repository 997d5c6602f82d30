#include "words/ui/DefinitionPane.h"

#include "words/DefinitionText.h"

namespace zandle::words {

namespace {

const QString kNothingChosen = QStringLiteral("Choose a word to see what it means.");

} // namespace

DefinitionPane::DefinitionPane(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    // Reachable and readable from the keyboard: a caret to move through the
    // text, and Tab moves on instead of staying inside.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    showNothing();
}

void DefinitionPane::showLookup(const DefinitionLookup& lookup)
{
    m_word = lookup.entry.word;
    m_plain = definitionPlainText(lookup);
    setHtml(definitionHtml(lookup));
    setAccessibleName(QStringLiteral("Meaning of %1").arg(m_word));
    setAccessibleDescription(m_plain);
}

void DefinitionPane::showNothing()
{
    m_word.clear();
    m_plain = kNothingChosen;
    setHtml(QStringLiteral("<p><i>%1</i></p>").arg(kNothingChosen.toHtmlEscaped()));
    setAccessibleName(QStringLiteral("Meaning"));
    setAccessibleDescription(m_plain);
}

} // namespace zandle::platform
