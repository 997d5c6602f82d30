#pragma once

#include <QDialog>
#include <QString>

namespace zandle::platform {

class SoundBoard;
class UrlOpener;

// The About box: title and version, the program's history, and the product
// page. A click on the title, the history lines or the address opens the
// product page. Shown modally from the Help menu; "OK" hides it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `productPage`: the address of the product page on the maker's web server.
    AboutBox(QString productPage, SoundBoard& sound, UrlOpener& opener, QWidget* parent = nullptr);

private:
    void openProductPage();
    void pressOk();

    QString m_productPage;
    SoundBoard& m_sound;
    UrlOpener& m_opener;
};

}  // namespace zandle::platform
