#pragma once

// Ties a public-list client to the copy's settings: the address is built from
// the web server host setting each time a request goes out. Header only, so
// that zandle_lobby itself does not depend on the settings library; whoever
// includes it links zandle_settings.

#include "lobby/PublicGameList.h"
#include "settings/Settings.h"

namespace zandle::lobby {

inline PublicGameList::Endpoint gameListEndpoint(const settings::Settings& settings)
{
    return [&settings] { return settings::gameListAddress(settings); };
}

}  // namespace zandle::lobby
