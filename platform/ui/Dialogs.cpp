/*
 * Shows message boxes and open/save file dialogs, each passed first to an installed interceptor,
 * which answers without any widget being shown. messageBox turns the request's icon and button set
 * into a plain-text QMessageBox and turns the pressed button back into a MsgResult. The two file
 * methods share runFileDialog, which builds the starting path and reports the filter that was
 * chosen.
 */
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace zandle::platform {

QString Dialogs::displayText(const QString& text)
{
    QString shown = text;
    // Pairs are replaced before lone CRs: "a\r\nb" becomes "a\nb", whereas the other order would
    // leave "a\n\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

MsgResult Dialogs::messageBox(QWidget* owner, const MessageRequest& request)
{
    if (m_interceptor)
        return m_interceptor(request);

    QMessageBox box(owner);
    // An empty title falls back to kProgramTitle; plain-text format keeps markup-like words in a
    // message from being rendered as markup.
    box.setWindowTitle(request.title.isEmpty() ? QString::fromLatin1(kProgramTitle) : request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(request.text));
    switch (request.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (request.buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: break;
    }
    // Closing a box without a Cancel button counts as its only answer.
    if (request.buttons == MsgButtons::YesNoCancel || request.buttons == MsgButtons::OkCancel)
        return pressed == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
    // Any other result counts as No on a YesNo box and as Ok on an Ok-only box.
    return request.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
}

void Dialogs::inform(QWidget* owner, const QString& text, const QString& title, MsgIcon icon)
{
    messageBox(owner, MessageRequest{text, title, icon, MsgButtons::Ok});
}

namespace {

FileChoice runFileDialog(QWidget* owner, Dialogs::FileMode mode, const FileRequest& request)
{
    // An empty folder starts in the home directory; a suggested name is joined to the folder, so
    // folder "/tmp" with "a.json" starts at "/tmp/a.json".
    const QString folder = request.folder.isEmpty() ? QDir::homePath() : request.folder;
    const QString start = request.suggestedName.isEmpty() ? folder : QDir(folder).filePath(request.suggestedName);
    // The first filter is preselected, and the dialog writes the filter finally chosen back into
    // this variable.
    QString filter = request.filters.value(0);
    FileChoice choice;
    if (mode == Dialogs::FileMode::Save)
        choice.path = QFileDialog::getSaveFileName(owner, request.title, start, request.filters.join(QStringLiteral(";;")),
                                                   &filter);
    else
        choice.path = QFileDialog::getOpenFileName(owner, request.title, start, request.filters.join(QStringLiteral(";;")),
                                                   &filter);
    // A cancelled dialog returns an empty path, so the filter is cleared too, and an empty path on
    // its own means cancel.
    choice.filter = choice.path.isEmpty() ? QString() : filter;
    return choice;
}

}  // namespace

FileChoice Dialogs::saveFileName(QWidget* owner, const FileRequest& request)
{
    if (m_fileInterceptor)
        return m_fileInterceptor(FileMode::Save, request);
    return runFileDialog(owner, FileMode::Save, request);
}

FileChoice Dialogs::openFileName(QWidget* owner, const FileRequest& request)
{
    if (m_fileInterceptor)
        return m_fileInterceptor(FileMode::Open, request);
    return runFileDialog(owner, FileMode::Open, request);
}

}  // namespace zandle::platform
