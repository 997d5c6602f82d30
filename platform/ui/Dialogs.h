#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zandle::platform {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// Everything a message box shows. `text` keeps the program's own line breaks
// (carriage returns, or CR LF pairs) exactly; they become visible line breaks
// only when the box is drawn.
struct MessageRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

// What a file dialog asks.
struct FileRequest {
    QString title;
    QString folder;         // where it opens; empty: the user's home
    QString suggestedName;  // saving: the name offered
    QStringList filters;    // "History as JSON (*.json)", the first one chosen at first
};

// What the player chose; an empty path when they cancelled.
struct FileChoice {
    QString path;
    QString filter;  // the filter chosen, one of the request's
};

// Title used when a box is given no title of its own.
inline constexpr const char* kProgramTitle = "Zandle Word Game";

// The one way this program shows a message box. One instance per running copy.
// A test installs an interceptor to see every box and choose its answer.
class Dialogs {
public:
    using Interceptor = std::function<MsgResult(const MessageRequest&)>;

    // Shows the box modally over `owner` (may be null) and returns the button pressed.
    MsgResult messageBox(QWidget* owner, const MessageRequest& request);

    // Convenience: an OK box with the program title unless `title` is given.
    void inform(QWidget* owner, const QString& text, const QString& title = {},
                MsgIcon icon = MsgIcon::None);

    void setInterceptor(Interceptor interceptor) { m_interceptor = std::move(interceptor); }

    // The file dialogs, modal over `owner`. A test installs a file
    // interceptor to see every request and answer it.
    enum class FileMode { Save, Open };
    using FileInterceptor = std::function<FileChoice(FileMode mode, const FileRequest&)>;
    FileChoice saveFileName(QWidget* owner, const FileRequest& request);
    FileChoice openFileName(QWidget* owner, const FileRequest& request);
    void setFileInterceptor(FileInterceptor interceptor) { m_fileInterceptor = std::move(interceptor); }

    // Line breaks as the box draws them: CR LF and lone CR become LF.
    static QString displayText(const QString& text);

private:
    Interceptor m_interceptor;
    FileInterceptor m_fileInterceptor;
};

}  // namespace zandle::platform
