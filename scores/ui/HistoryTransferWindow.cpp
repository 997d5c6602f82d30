/*
 * Runs the history's import and export. Each static entry point checks that the store is open and
 * idle, asks for a file, starts the store's transfer and opens a non-modal window that follows it.
 * The window turns the store's transferProgress signal into a bar position and closes itself on
 * importFinished or exportFinished; closing it any other way first cancels the transfer. A
 * separate single-shot connection on the store shows the box saying how the transfer ended. That
 * box does not depend on the window, and it reaches the owner only through a QPointer.
 */
#include "scores/ui/HistoryTransferWindow.h"

#include "scores/HistoryTransfer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::scores {

namespace {

// Only a count of exactly 1 takes the singular; any other count, 0 included, takes "rounds", e.g.
// 3 gives "3 rounds".
QString roundsText(int count)
{
    return count == 1 ? QStringLiteral("1 round") : QStringLiteral("%1 rounds").arg(count);
}

// The bar's scale: a file's bytes do not fit an int.
constexpr int kBarSteps = 1000;

}  // namespace

// Made only by importInto and exportFrom, after the store has started its transfer. The
// connections to the store's finished signals let every window close itself when the transfer
// ends, and WA_DeleteOnClose then deletes it.
HistoryTransferWindow::HistoryTransferWindow(HistoryStore& store, const QString& title, const QString& text,
                                             QWidget* owner)
    : QWidget(owner, Qt::Dialog), m_store(store)
{
    setObjectName(QStringLiteral("frmHistoryTransfer"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("transferProgress"));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bar->setRange(0, kBarSteps);
    m_bar->setValue(0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelTransfer"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    connect(m_cancel, &QPushButton::clicked, this, &HistoryTransferWindow::cancel);
    // These connections have the window as receiver, so Qt drops them when the window is deleted.
    connect(&store, &HistoryStore::transferProgress, this, &HistoryTransferWindow::showProgress);
    connect(&store, &HistoryStore::importFinished, this, &HistoryTransferWindow::finished);
    connect(&store, &HistoryStore::exportFinished, this, &HistoryTransferWindow::finished);
}

void HistoryTransferWindow::showProgress(qint64 done, qint64 total)
{
    // Clamps done to total, then multiplies in qint64 before dividing, so large files neither
    // overflow an int nor round down to 0. For example, 300000 of 1200000 bytes gives 250 of 1000.
    // A total of 0 or less leaves the bar at 0 instead of dividing by zero.
    m_bar->setValue(total > 0 ? int(std::min(done, total) * kBarSteps / total) : 0);
}

void HistoryTransferWindow::cancel()
{
    // Disabled so that a second click does not ask again. The window stays until the store reports
    // the end, which closes it through finished().
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("Cancelling..."));
    m_store.cancelTransfer();
}

void HistoryTransferWindow::finished()
{
    // Set before close() so that closeEvent does not cancel a transfer that has already ended.
    m_over = true;
    close();
}

void HistoryTransferWindow::closeEvent(QCloseEvent* event)
{
    // A close before the store reports the end cancels the transfer. The event is accepted either
    // way, so the window goes at once and does not wait for the cancellation to finish.
    if (!m_over)
        cancel();
    event->accept();
}

void HistoryTransferWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed only on the first show, so a window the player has moved keeps its place.
    if (m_placed)
        return;
    m_placed = true;
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // Under the game's window when there is room, so that it covers no cube
    // of a round being played meanwhile; else in the middle of the screen.
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // Centred on the available area first; this stays the result when there is no owner or no room
    // below it.
    frame.moveCenter(area.center());
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect below = owner->frameGeometry();
        // For example, with the owner's bottom at 600, a window height of 150 and the area's
        // bottom at 1040: 758 ≤ 1040, so the top goes to 608, centred under the owner.
        if (below.bottom() + 8 + frame.height() <= area.bottom()) {
            frame.moveTop(below.bottom() + 8);
            frame.moveLeft(below.center().x() - frame.width() / 2);
        }
    }
    move(frame.topLeft());
}

HistoryTransferWindow* HistoryTransferWindow::importInto(HistoryStore& store, platform::Dialogs& dialogs,
                                                         QWidget* owner, const QString& title)
{
    // Checked before the file dialog, so the player is not asked for a file that could not be
    // used.
    if (!store.isOpen()) {
        dialogs.messageBox(owner, {QStringLiteral("The history cannot be kept this time, so nothing can be "
                                                  "imported into it."),
                                   title, platform::MsgIcon::Warning, platform::MsgButtons::Ok});
        return nullptr;
    }
    if (store.transferUnderWay()) {
        dialogs.messageBox(owner, {QStringLiteral("The history is being imported or exported. Please wait until "
                                                  "that is done, or cancel it."),
                                   title, platform::MsgIcon::Information, platform::MsgButtons::Ok});
        return nullptr;
    }
    const platform::FileChoice choice = dialogs.openFileName(
        owner, {QStringLiteral("Import History"), {}, {}, {QStringLiteral("History as JSON (*.json)")}});
    // An empty path means the dialog was dismissed; nothing is started and no window opens.
    if (choice.path.isEmpty())
        return nullptr;
    const QString shown = QDir::toNativeSeparators(choice.path);
    // The CSV this game exports is for spreadsheets: one line a player,
    // without the board's cubes or the rules' details a round is kept with.
    // Told in plain words before the JSON reader would call it malformed.
    QFile peek(choice.path);
    // Only the first 64 bytes are looked at. A file that cannot be opened is not judged here; it
    // is left to startImport.
    if (peek.open(QIODevice::ReadOnly) && looksLikeHistoryCsv(peek.read(64))) {
        const QChar cr(13);
        dialogs.messageBox(owner, {QStringLiteral("%1 cannot be imported.").arg(shown) + cr + cr
                                       + QStringLiteral("It is a history exported as CSV, which is meant for "
                                                        "spreadsheets and lacks what a round needs to be kept (its "
                                                        "cubes and rules). Import a history exported as JSON "
                                                        "(Game > Export History..., History as JSON) instead.")
                                       + cr + cr + QStringLiteral("Nothing was imported."),
                                   title, platform::MsgIcon::Warning, platform::MsgButtons::Ok});
        return nullptr;
    }
    peek.close();
    // When the store refuses to start, no window and no connection are made.
    if (!store.startImport(choice.path))
        return nullptr;
    auto* window = new HistoryTransferWindow(store, QStringLiteral("Import History"),
                                             QStringLiteral("Importing %1...").arg(QFileInfo(choice.path).fileName()),
                                             owner);
    // Holds the owner as a QPointer, which turns null instead of dangling if the owner is deleted
    // before the transfer ends.
    QPointer<QWidget> boxOwner(owner);
    // Made after the window, whose own connection to importFinished was made in its constructor.
    // Qt calls slots in connection order, so the window closes before this box appears.
    // SingleShotConnection limits this handler to the current import.
    QObject::connect(
        &store, &HistoryStore::importFinished, &store,
        [&dialogs, boxOwner, shown, title](const HistoryImportResult& result) {
            if (result.cancelled)
                return;   // the player asked for it: nothing was imported
            const QChar cr(13);
            if (!result.ok) {
                dialogs.messageBox(boxOwner, {QStringLiteral("%1 cannot be imported.").arg(shown) + cr + cr
                                                  + result.error + cr + cr + QStringLiteral("Nothing was imported."),
                                              title, platform::MsgIcon::Warning, platform::MsgButtons::Ok});
                return;
            }
            // For example, added 5 and duplicates 1 give "5 rounds added to your history."
            // followed on the next line by "1 round already in it, so left out."
            QString text = QStringLiteral("%1 added to your history.").arg(roundsText(result.added));
            if (result.duplicates > 0)
                text += cr + QStringLiteral("%1 already in it, so left out.").arg(roundsText(result.duplicates));
            dialogs.messageBox(boxOwner, {text, title, platform::MsgIcon::Information, platform::MsgButtons::Ok});
        },
        Qt::SingleShotConnection);
    window->show();
    return window;
}

HistoryTransferWindow* HistoryTransferWindow::exportFrom(HistoryStore& store, platform::Dialogs& dialogs,
                                                         QWidget* owner, const QString& title)
{
    // An unopened store is told as having nothing to export, where import warns instead.
    if (!store.isOpen()) {
        dialogs.messageBox(owner, {QStringLiteral("There is no history to export."), title,
                                   platform::MsgIcon::Information, platform::MsgButtons::Ok});
        return nullptr;
    }
    if (store.transferUnderWay()) {
        dialogs.messageBox(owner, {QStringLiteral("The history is being imported or exported. Please wait until "
                                                  "that is done, or cancel it."),
                                   title, platform::MsgIcon::Information, platform::MsgButtons::Ok});
        return nullptr;
    }
    const QString json = QStringLiteral("History as JSON (*.json)");
    const QString csv = QStringLiteral("History as CSV (*.csv)");
    const platform::FileChoice choice = dialogs.saveFileName(
        owner, {QStringLiteral("Export History"), {}, QStringLiteral("zandle-history.json"), {json, csv}});
    if (choice.path.isEmpty())
        return nullptr;
    // CSV is chosen either by the filter or by a ".csv" ending in any case, so "scores.CSV" saved
    // under the JSON filter is still written as CSV. Every other choice is written as JSON.
    const bool asCsv = choice.filter == csv || choice.path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!store.startExport(choice.path, asCsv ? HistoryFileFormat::Csv : HistoryFileFormat::Json))
        return nullptr;
    const QString shown = QDir::toNativeSeparators(choice.path);
    auto* window = new HistoryTransferWindow(store, QStringLiteral("Export History"),
                                             QStringLiteral("Exporting to %1...").arg(QFileInfo(choice.path).fileName()),
                                             owner);
    QPointer<QWidget> boxOwner(owner);
    // Same pattern as the import: the store is the context, the handler runs once, and the
    // window's own close comes first.
    QObject::connect(
        &store, &HistoryStore::exportFinished, &store,
        [&dialogs, boxOwner, shown, title](const HistoryExportResult& result) {
            if (result.cancelled)
                return;   // the player asked for it: no file was written
            if (!result.ok) {
                dialogs.messageBox(boxOwner, {QStringLiteral("The history could not be exported to %1 (%2).")
                                                  .arg(shown, result.error),
                                              title, platform::MsgIcon::Warning, platform::MsgButtons::Ok});
                return;
            }
            // The count reported is the store's result.rounds, not a count made here.
            dialogs.messageBox(boxOwner, {QStringLiteral("%1 exported to %2.").arg(roundsText(result.rounds), shown),
                                          title, platform::MsgIcon::Information, platform::MsgButtons::Ok});
        },
        Qt::SingleShotConnection);
    window->show();
    return window;
}

}  // namespace zandle::scores
