#pragma once

// The sessions the join window's searches have found, one row per session:
// where it was found, its instance id, its name, its players and whether it
// needs a password. The window's list shows column 0 (the row text); the
// diagnostics panel shows the address and id columns.

#include "platform/session/SessionTypes.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

namespace zandle::lobby {

struct FoundSession {
    // The address text exactly as searched: a typed address keeps its port
    // part; empty for the local network.
    QString address;
    platform::session::SessionData session;
};

class SessionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowTextColumn = 0, AddressColumn = 1, InstanceIdColumn = 2, ColumnCount = 3 };
    enum Role {
        AddressRole = Qt::UserRole + 1,
        InstanceIdRole,      // the id as the window lists it ({...}, upper case)
        SessionNameRole,
        CurrentPlayersRole,
        MaxPlayersRole,
        PasswordRequiredRole,
    };

    explicit SessionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a row unless the session (by instance id) is listed already.
    bool add(const QString& address, const platform::session::SessionData& session);
    void clear();

    int count() const { return int(m_rows.size()); }
    const FoundSession& at(int row) const { return m_rows.at(row); }
    // The row listing `instance`, or -1.
    int rowOf(const QUuid& instance) const;
    // The row texts, top to bottom.
    QStringList rowTexts() const;

private:
    QList<FoundSession> m_rows;
    QHash<QUuid, int> m_rowByInstance;
};

}  // namespace zandle::lobby
