#pragma once

#include <QDialog>

namespace zandle::platform {
class SoundBoard;
class UrlOpener;
}  // namespace zandle::platform

namespace zandle::scores {

struct Settings;

// The About box (aboutfrm): title and version, the program's history, and the
// product page. A click on any of the Label1 lines (object names "Label1_0",
// "Label1_4", "Label1_5", "Label1_6") opens the product page. Shown modally
// from the Help menu; "OK" hides it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const Settings& settings, platform::SoundBoard& sound, platform::UrlOpener& opener,
             QWidget* parent = nullptr);

private:
    void openProductPage();
    void pressOk();

    const Settings& m_settings;
    platform::SoundBoard& m_sound;
    platform::UrlOpener& m_opener;
};

}  // namespace zandle::scores
