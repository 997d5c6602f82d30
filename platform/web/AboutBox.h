#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace zandle::platform {

class SoundBoard;
class UrlOpener;

// A work the game ships that is not its own (a word list, the meanings of
// words), and the file holding its licence.
struct Credit {
    QString work;         // "German (Deutsch): the word list wngerman"
    QString licenceFile;  // full path of the licence text beside the data
};

// The About box: title and version, the program's history, the product
// page, and the credits of the works it ships with their licences. A click
// on the title, the history lines or the address opens the product page.
// Shown modally from the Help menu; "OK" hides it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `productPage`: the address of the product page on the maker's web server.
    // `creditLine`: one sentence naming the works that `credits` list.
    AboutBox(QString productPage, QString creditLine, QList<Credit> credits, SoundBoard& sound, UrlOpener& opener,
             QWidget* parent = nullptr);

    // The licences window (the "Licences..." button): every credit and,
    // beside the chosen one, its licence text. Built when first shown.
    QDialog* licencesWindow() const { return m_licences; }
    void showLicences();

private:
    void openProductPage();
    void pressOk();

    QString m_productPage;
    QList<Credit> m_credits;
    QDialog* m_licences = nullptr;
    SoundBoard& m_sound;
    UrlOpener& m_opener;
};

}  // namespace zandle::platform
