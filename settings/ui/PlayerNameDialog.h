#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zandle::settings {

// Game > Player Name...: the name the single player goes by in History,
// replays and exports. An empty name cannot be given.
class PlayerNameDialog : public QDialog {
    Q_OBJECT
public:
    PlayerNameDialog(const QString& name, QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameEdit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace zandle::settings
