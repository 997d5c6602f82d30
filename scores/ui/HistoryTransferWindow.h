#pragma once

// Game > Export History and Import History: the file dialog, the transfer on
// a thread of its own (HistoryStore::startImport, startExport) with a small
// window following it (what is done, a progress bar, Cancel), and the box
// that says how it ended. The window is not modal: the game goes on meanwhile.

#include "platform/ui/Dialogs.h"
#include "scores/HistoryStore.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zandle::scores {

class HistoryTransferWindow : public QWidget {
    Q_OBJECT
public:
    // Asks for a JSON export and merges its rounds into `store`. The window
    // that follows it, when one was opened.
    static HistoryTransferWindow* importInto(HistoryStore& store, platform::Dialogs& dialogs, QWidget* owner,
                                             const QString& title);
    // Asks where to write, and as what (JSON or CSV), and writes every round there.
    static HistoryTransferWindow* exportFrom(HistoryStore& store, platform::Dialogs& dialogs, QWidget* owner,
                                             const QString& title);

    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    // Closing the window cancels the transfer.
    void closeEvent(QCloseEvent* event) override;
    // Placed under the game's window (or in the middle of the screen) when first shown.
    void showEvent(QShowEvent* event) override;

private:
    HistoryTransferWindow(HistoryStore& store, const QString& title, const QString& text, QWidget* owner);
    void showProgress(qint64 done, qint64 total);
    void cancel();
    // The transfer has ended: the window goes.
    void finished();

    HistoryStore& m_store;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_over = false;
    bool m_placed = false;
};

}  // namespace zandle::scores
