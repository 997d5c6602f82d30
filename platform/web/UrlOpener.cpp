/*
 * Checks an address strictly, then hands http, https and mailto addresses either to the installed
 * handler or to QDesktopServices.
 */
#include "platform/web/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace zandle::platform {

bool UrlOpener::isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address needs a recipient path, and http or https addresses need a host. For
    // example, "https:page" has no host and is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlOpener::OpenURL(const QString& address, int showMode)
{
    Q_UNUSED(showMode);
    if (!isWebAddress(address))
        return false;
    if (m_handler) {
        m_handler(address);
        return true;
    }
    // The result of openUrl() is ignored, so true only means that the address was passed on.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
    return true;
}

}  // namespace zandle::platform
