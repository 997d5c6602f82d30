#include "multiplayer/Roster.h"


#include <QListWidget>

namespace zandle::multiplayer {

using namespace platform::session;

namespace {
constexpr int kPlayerIdRole = Qt::UserRole;
}

Roster::Roster(lobby::ConnectionState& directPlay, MultiPlayerState& state, QListWidget& playerList)
    : m_directPlay(directPlay), m_state(state), m_list(playerList)
{
}

void Roster::enumerate()
{
    // Errors are ignored: a failed enumeration counts as nobody.
    if (!m_directPlay.service) {
        m_playerEnum = PlayerList{};
        return;
    }
    m_playerEnum = m_directPlay.service->enumPlayers().valueOr(PlayerList{});
}

void Roster::refreshRoster(QListWidget& list)
{
    list.clear();
    enumerate();
    for (int i = 1; i <= m_playerEnum.count(); ++i) {
        auto* row = new QListWidgetItem(m_playerEnum.shortName(i));
        row->setData(kPlayerIdRole, m_playerEnum.id(i));
        list.addItem(row);
    }
}

void Roster::checkRoster()
{
    if (!m_state.inGame)
        return;
    enumerate();
    if (m_playerEnum.count() != m_list.count())
        refreshRoster(m_list);

    if (hostListed())
        return;
    if (m_state.hostLeft)
        return;
    m_state.hostLeft = true;
    if (onHostLeft)
        onHostLeft();
}

bool Roster::hostListed() const
{
    // By player id: a player who happens to carry the host's name does not
    // hide the host's departure.
    if (m_state.hostId == 0)
        return rowNames(m_list).contains(m_state.hostName);
    for (int row = 0; row < m_list.count(); ++row)
        if (rowPlayerId(m_list, row) == m_state.hostId)
            return true;
    return false;
}

PlayerId Roster::rowPlayerId(const QListWidget& list, int row)
{
    const QListWidgetItem* item = list.item(row);
    return item ? item->data(kPlayerIdRole).value<PlayerId>() : 0;
}

QStringList Roster::rowNames(const QListWidget& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.item(i)->text());
    return names;
}

}  // namespace zandle::multiplayer
