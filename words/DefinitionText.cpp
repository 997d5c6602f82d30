/*
 * Renders a DefinitionLookup either as HTML or as plain sentences, and both public functions share
 * the same helpers. The status is checked first and may return a fixed message. Otherwise each
 * reading is emitted with at most shownCount meanings, optional examples and synonyms, and a
 * closing note that counts the meanings left out. The HTML form escapes each piece of lookup text
 * before inserting it, while the plain form inserts it as it is.
 */
#include "words/DefinitionText.h"

#include <QStringList>

#include <algorithm>

namespace zandle::words {

namespace {

QString unavailableText(const DefinitionLookup& lookup)
{
    return QStringLiteral("Definitions are not available: %1").arg(lookup.error);
}

int shownCount(const Reading& reading, const DefinitionStyle& style)
{
    const int all = int(reading.meanings.size());
    // A negative limit shows every meaning; five meanings with a limit of 2 show two and leave
    // three for moreText.
    return style.meaningsPerReading < 0 ? all : std::min(all, style.meaningsPerReading);
}

QString moreText(int hidden)
{
    return hidden == 1 ? QStringLiteral("1 more meaning") : QStringLiteral("%1 more meanings").arg(hidden);
}

// The synonyms without the base form itself.
QStringList otherWords(const Meaning& meaning, const QString& baseForm)
{
    QStringList out;
    for (const QString& s : meaning.synonyms)
        if (s.compare(baseForm, Qt::CaseInsensitive) != 0)
            out.append(s);
    return out;
}

// The text with a full stop at its end unless it ends in one already.
QString sentence(const QString& text)
{
    // Only '.', '?' and '!' count as an ending, so "dog" becomes "dog." while "why?" stays as it
    // is.
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('?')) || text.endsWith(QLatin1Char('!')))
        return text;
    return text + QLatin1Char('.');
}

} // namespace

QString definitionHtml(const DefinitionLookup& lookup, const DefinitionStyle& style)
{
    QString html;
    // The heading is added before the status check, so the unavailable and no-entry messages also
    // appear under the word.
    if (style.heading && !lookup.entry.word.isEmpty())
        html += QStringLiteral("<p style=\"margin-bottom:4px\"><b>%1</b></p>").arg(lookup.entry.word.toHtmlEscaped());
    switch (lookup.status) {
    case DefinitionLookup::Status::Unavailable:
        // Unavailable and no-entry return early, so any readings in the entry are never shown
        // alongside these messages.
        return html + QStringLiteral("<p>%1</p>").arg(unavailableText(lookup).toHtmlEscaped());
    case DefinitionLookup::Status::NoEntry:
        return html + QStringLiteral("<p>%1</p>").arg(QString::fromLatin1(kNoDefinitionText).toHtmlEscaped());
    case DefinitionLookup::Status::Found:
        break;
    }
    for (const Reading& reading : lookup.entry.readings) {
        html += QStringLiteral("<p style=\"margin-bottom:2px\"><b>%1</b>&nbsp;&nbsp;<i>%2</i></p>")
                    .arg(reading.baseForm.toHtmlEscaped(), partOfSpeechName(reading.partOfSpeech));
        const int shown = shownCount(reading, style);
        html += QStringLiteral("<ol style=\"margin-top:0px\">");
        for (int i = 0; i < shown; ++i) {
            const Meaning& m = reading.meanings[i];
            html += QStringLiteral("<li>") + m.definition.toHtmlEscaped();
            if (style.examples)
                for (const QString& example : m.examples)
                    html += QStringLiteral("<br><i>%1</i>").arg(example.toHtmlEscaped());
            if (style.synonyms) {
                const QStringList also = otherWords(m, reading.baseForm);
                if (!also.isEmpty())
                    html += QStringLiteral("<br>Also: %1").arg(also.join(QStringLiteral(", ")).toHtmlEscaped());
            }
            html += QStringLiteral("</li>");
        }
        html += QStringLiteral("</ol>");
        // The note appears only when the limit hid meanings; with five meanings and two shown, it
        // reads "and 3 more meanings".
        if (shown < reading.meanings.size())
            html += QStringLiteral("<p style=\"margin-top:0px\"><i>and %1</i></p>")
                        .arg(moreText(int(reading.meanings.size()) - shown));
    }
    return html;
}

QString definitionPlainText(const DefinitionLookup& lookup, const DefinitionStyle& style)
{
    switch (lookup.status) {
    case DefinitionLookup::Status::Unavailable:
        return unavailableText(lookup);
    case DefinitionLookup::Status::NoEntry:
        return QString::fromLatin1(kNoDefinitionText);
    case DefinitionLookup::Status::Found:
        break;
    }
    QStringList parts;
    for (const Reading& reading : lookup.entry.readings) {
        QString text = QStringLiteral("%1, %2.").arg(reading.baseForm, partOfSpeechName(reading.partOfSpeech));
        const int shown = shownCount(reading, style);
        for (int i = 0; i < shown; ++i) {
            const Meaning& m = reading.meanings[i];
            // Each meaning is numbered from 1 and made a sentence, for example " 1: A small
            // animal." after the base form and part of speech.
            text += QStringLiteral(" %1: %2").arg(i + 1).arg(sentence(m.definition));
            if (style.examples)
                for (const QString& example : m.examples)
                    text += QLatin1Char(' ') + example;
            if (style.synonyms) {
                const QStringList also = otherWords(m, reading.baseForm);
                if (!also.isEmpty())
                    text += QStringLiteral(" Also: %1.").arg(also.join(QStringLiteral(", ")));
            }
        }
        if (shown < reading.meanings.size())
            text += QStringLiteral(" And %1.").arg(moreText(int(reading.meanings.size()) - shown));
        parts.append(text);
    }
    // Readings are separated by newlines, and an entry with no readings gives an empty string.
    return parts.join(QLatin1Char('\n'));
}

} // namespace zandle::platform
