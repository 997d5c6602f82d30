#pragma once

// Game > Play a Challenge Code...: the player types or pastes a code; the
// line under it says what the code deals (or, once it is complete, what is
// wrong with it); OK with a wrong code says so in a box and keeps the dialog
// open, OK with a good one ends the dialog with the challenge.

#include "round/ChallengeCode.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace zandle::platform {
class Dialogs;
}

namespace zandle::round {

class ChallengeCodeDialog : public QDialog {
    Q_OBJECT
public:
    // `dialogs` shows the box for a wrong code and must outlive the dialog.
    ChallengeCodeDialog(platform::Dialogs& dialogs, QWidget* owner = nullptr,
                        CubeSetFor cubeSets = standardCubeSet);

    // What the code typed so far says.
    const ChallengeDecoded& decoded() const { return m_decoded; }
    // The challenge once the dialog was accepted.
    std::optional<Challenge> challenge() const { return m_decoded.challenge; }

    // "4×4 board, words of 3 letters or more, 3:00" / "..., Find Them All".
    static QString describe(const Challenge& challenge);

    QLineEdit* codeEdit() const { return m_edit; }
    QLabel* statusLabel() const { return m_status; }

public slots:
    void accept() override;

private:
    void codeEdited(const QString& text);
    void showFault(const QString& fault);

    platform::Dialogs& m_dialogs;
    CubeSetFor m_cubeSets;
    ChallengeDecoded m_decoded;
    QLineEdit* m_edit = nullptr;
    QLabel* m_status = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace zandle::round
