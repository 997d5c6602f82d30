#pragma once

#include <QObject>
#include <QString>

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

    // Line breaks as the box draws them: CR LF and lone CR become LF.
    static QString displayText(const QString& text);

private:
    Interceptor m_interceptor;
};

}  // namespace zandle::platform
