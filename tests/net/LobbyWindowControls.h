/*
 * Gives tests typed access to the controls of the hosting and join windows by looking each one up
 * by object name and class under the window passed in. Every accessor goes through controlNamed,
 * so a lookup either yields a live control or stops the process. Accessors for controls that both
 * windows carry take any QWidget. The rest take HostWindow or JoinWindow, so overloads such as
 * okButton, cancelButton and playerNameEdit resolve by the window's type, and each reaches a
 * different object name. listTexts then reads what a found list view shows.
 */
#pragma once

// The controls of the hosting and join windows as tests reach them: by the
// object name each control keeps for that purpose. A control that is missing
// ends the test run at once, naming the window and the control.

#include "lobby/ui/HostWindow.h"
#include "lobby/ui/JoinWindow.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtGlobal>

namespace zandle::lobby {

// Control must be a QObject subclass with a static meta-object, because the failure message takes
// its class name from there.
template <typename Control>
Control* controlNamed(const QWidget& window, const char* name)
{
    // findChild searches all descendants, not only direct children, and matches the class as well
    // as the name, so a control with the right name but another class counts as missing.
    Control* found = window.findChild<Control*>(QString::fromLatin1(name));
    // qFatal does not return under the default message handler, so the return below is reached
    // only with a non-null pointer.
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), Control::staticMetaObject.className(), name);
    return found;
}

// ---- Both windows -------------------------------------------------------------
inline QRadioButton* lanButton(const QWidget& w) { return controlNamed<QRadioButton>(w, "GScale_0"); }
// Each of these takes a plain QWidget, so the same call works on either window as long as that
// window holds a control with this name.
inline QRadioButton* internetButton(const QWidget& w) { return controlNamed<QRadioButton>(w, "GScale_1"); }
inline QLabel* addressLabel(const QWidget& w) { return controlNamed<QLabel>(w, "lblIP"); }
inline QLineEdit* addressEdit(const QWidget& w) { return controlNamed<QLineEdit>(w, "txtIP"); }
inline QLineEdit* passwordEdit(const QWidget& w) { return controlNamed<QLineEdit>(w, "txtPassword"); }
inline QGroupBox* waitPanel(const QWidget& w) { return controlNamed<QGroupBox>(w, "Frame_Wait"); }
inline QLabel* waitCaption(const QWidget& w) { return controlNamed<QLabel>(w, "Capt"); }

// ---- The hosting window -----------------------------------------------------
inline QLineEdit* sessionNameEdit(const HostWindow& w) { return controlNamed<QLineEdit>(w, "txtSessionName"); }
// The hosting window's player name field, looked up under a different object name from the join
// window's overload of the same function.
inline QLineEdit* playerNameEdit(const HostWindow& w) { return controlNamed<QLineEdit>(w, "txtHostNick"); }
inline QLineEdit* formalNameEdit(const HostWindow& w) { return controlNamed<QLineEdit>(w, "txtHostName"); }
inline QLineEdit* maxPlayersEdit(const HostWindow& w) { return controlNamed<QLineEdit>(w, "txtMaxPlayers"); }
// The join window's sourceLabel looks up the same object name, so which control comes back depends
// only on the window passed in.
inline QLabel* publicListLabel(const HostWindow& w) { return controlNamed<QLabel>(w, "Label1_1"); }
inline QCheckBox* publicListCheck(const HostWindow& w) { return controlNamed<QCheckBox>(w, "Check1"); }
inline QLabel* routerLabel(const HostWindow& w) { return controlNamed<QLabel>(w, "lblRouter"); }
// okButton and cancelButton are overloaded on the window type, and each overload asks for a
// different object name.
inline QPushButton* okButton(const HostWindow& w) { return controlNamed<QPushButton>(w, "cmdFinishedHost"); }
inline QPushButton* cancelButton(const HostWindow& w) { return controlNamed<QPushButton>(w, "cmdExitHost"); }

// ---- The join window ----------------------------------------------------------
inline QLabel* sourceLabel(const JoinWindow& w) { return controlNamed<QLabel>(w, "Label1_1"); }
inline QFrame* sourceFrame(const JoinWindow& w) { return controlNamed<QFrame>(w, "Frame1"); }
inline QRadioButton* publicListButton(const JoinWindow& w) { return controlNamed<QRadioButton>(w, "GSource_0"); }
inline QRadioButton* typedAddressButton(const JoinWindow& w) { return controlNamed<QRadioButton>(w, "GSource_1"); }
inline QPushButton* refreshButton(const JoinWindow& w) { return controlNamed<QPushButton>(w, "Command1"); }
inline QListView* sessionList(const JoinWindow& w) { return controlNamed<QListView>(w, "lstSessions"); }
inline QLineEdit* playerNameEdit(const JoinWindow& w) { return controlNamed<QLineEdit>(w, "txtNickName"); }
inline QLineEdit* realNameEdit(const JoinWindow& w) { return controlNamed<QLineEdit>(w, "txtRealName"); }
inline QLabel* passwordLabel(const JoinWindow& w) { return controlNamed<QLabel>(w, "lblPassword"); }
inline QPushButton* okButton(const JoinWindow& w) { return controlNamed<QPushButton>(w, "cmdDoneJoin"); }
inline QPushButton* watchButton(const JoinWindow& w) { return controlNamed<QPushButton>(w, "cmdWatch"); }
inline QPushButton* cancelButton(const JoinWindow& w) { return controlNamed<QPushButton>(w, "cmdExit"); }
inline QPlainTextEdit* eventLogView(const JoinWindow& w) { return controlNamed<QPlainTextEdit>(w, "ELog"); }
// These list views and the edit field below are reached by name like any other control, whether or
// not they are shown on screen.
inline QListView* publicHostList(const JoinWindow& w) { return controlNamed<QListView>(w, "IP_MasterList"); }
inline QListView* searchingList(const JoinWindow& w) { return controlNamed<QListView>(w, "SessName_TempList"); }
inline QLineEdit* lastAnswerEdit(const JoinWindow& w) { return controlNamed<QLineEdit>(w, "TempText"); }
inline QListView* rowAddressList(const JoinWindow& w) { return controlNamed<QListView>(w, "IP_SessionList"); }
inline QListView* rowSessionIdList(const JoinWindow& w) { return controlNamed<QListView>(w, "SessGUID"); }

// The texts a list shows, top to bottom.
inline QStringList listTexts(const QListView* list)
{
    QStringList out;
    // A view without a model yields an empty list, because the loop condition checks the pointer
    // before it asks for rowCount.
    const QAbstractItemModel* model = list->model();
    // Only the view's model column is read. For example, a model with three rows and modelColumn 0
    // gives three strings taken from column 0, in row order.
    for (int i = 0; model && i < model->rowCount(); ++i)
        out << model->index(i, list->modelColumn()).data().toString();
    return out;
}

}  // namespace zandle::lobby
