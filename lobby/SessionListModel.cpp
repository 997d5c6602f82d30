/*
 * Keeps found sessions as a list of rows plus a hash from instance id to row index, and serves
 * them to views as three text columns and a set of named roles. Rows only grow at the end through
 * add(), which rejects an instance already listed, or all go at once through clear(), so every
 * index stored in the hash stays valid.
 */
#include "lobby/SessionListModel.h"

#include "lobby/SessionSearch.h"

namespace zandle::lobby {

SessionListModel::SessionListModel(QObject* parent) : QAbstractTableModel(parent) {}

int SessionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SessionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows give an empty QVariant instead of reaching at().
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const FoundSession& row = m_rows.at(index.row());
    const platform::session::SessionData& s = row.session;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case RowTextColumn:
            return search::sessionRowText(s.sessionName, s.currentPlayers, s.maxPlayers);
        case AddressColumn:
            return row.address;
        case InstanceIdColumn:
            return search::guidText(s.guidInstance);
        default:
            return {};
        }
    case AddressRole:
        return row.address;
    case InstanceIdRole:
        return search::guidText(s.guidInstance);
    case SessionNameRole:
        return s.sessionName;
    case CurrentPlayersRole:
        return s.currentPlayers;
    case MaxPlayersRole:
        return s.maxPlayers;
    case PasswordRequiredRole:
        return s.requiresPassword();
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    // The base names are kept so the standard roles stay reachable by name too.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(AddressRole, "address");
    names.insert(InstanceIdRole, "instanceId");
    names.insert(SessionNameRole, "sessionName");
    names.insert(CurrentPlayersRole, "currentPlayers");
    names.insert(MaxPlayersRole, "maxPlayers");
    names.insert(PasswordRequiredRole, "passwordRequired");
    return names;
}

bool SessionListModel::add(const QString& address, const platform::session::SessionData& session)
{
    // A duplicate instance is rejected before any insert signal is sent.
    if (rowOf(session.guidInstance) >= 0)
        return false;
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(FoundSession{address, session});
    // The stored index is the row's position at the end, which holds because rows are never
    // removed one by one.
    m_rowByInstance.insert(session.guidInstance, row);
    endInsertRows();
    return true;
}

void SessionListModel::clear()
{
    // An empty model sends no reset.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rowByInstance.clear();
    endResetModel();
}

int SessionListModel::rowOf(const QUuid& instance) const
{
    return m_rowByInstance.value(instance, -1);
}

QStringList SessionListModel::rowTexts() const
{
    QStringList out;
    for (const FoundSession& row : m_rows)
        out << search::sessionRowText(row.session.sessionName, row.session.currentPlayers, row.session.maxPlayers);
    return out;
}

}  // namespace zandle::lobby
