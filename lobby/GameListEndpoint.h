#pragma once

// Ties a public-list client to the copy's settings: the address is built from
// the web server host setting each time a request goes out. Header only, so
// that zandle_lobby itself does not depend on the settings library; whoever
// includes it links zandle_scores.

#include "lobby/PublicGameList.h"
#include "scores/Settings.h"

namespace zandle::lobby {

inline PublicGameList::Endpoint gameListEndpoint(const scores::Settings& settings)
{
    return [&settings] { return scores::gameListAddress(settings); };
}

}  // namespace zandle::lobby
