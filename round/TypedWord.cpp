#include "round/TypedWord.h"

namespace zandle::round {

namespace {
bool isQuCell(const Letters& board, int cell)
{
    const QString& text = board[std::size_t(cell - 1)];
    return !text.isEmpty() && text.at(0) == u'Q';
}
}  // namespace

QString spell(const Letters& board, const CubePath& path)
{
    QString word;
    for (int i = 0; i < path.length; ++i) {
        const int cell = path[i];
        word += isQuCell(board, cell) ? QStringLiteral("QU") : board[std::size_t(cell - 1)];
    }
    return word;
}

TypedWord::Step TypedWord::type(const BoardGeometry& geometry, const Letters& board, const CubePath& current,
                                QChar key)
{
    const QChar letter = key.toUpper();
    if (letter < u'A' || letter > u'Z')
        return {};
    if (letter == u'U' && m_afterQ && current.length > 0 && isQuCell(board, current[current.length - 1])) {
        m_afterQ = false;
        return {Outcome::Absorbed, current};
    }
    const QString word = spell(board, current) + (letter == u'Q' ? QStringLiteral("QU") : QString(letter));
    const std::optional<CubePath> found = findWordPath(geometry, board, word, current);
    if (!found) {
        m_afterQ = false;
        return {Outcome::NotConnected, current};
    }
    m_afterQ = letter == u'Q';
    return {Outcome::Extended, *found};
}

}  // namespace zandle::round
