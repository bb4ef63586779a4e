#pragma once

// How a game keeps its copy of the player's record in step with its own writes without
// reading the record again: a write's transaction tells which version of the record it
// read and which it made (DocumentVersions). When it read the very version the copy was
// known at, nobody else has written in between, and the copy with this write's change is
// the record as of the version it made. Otherwise another writer came between, and only a
// fresh read tells what the record holds.

#include "models/wallet_balance.h"
#include "document.h"

namespace app {

// The version the copy known at `known` is known at after the write `versions`; 0 (not
// known) when another writer came between or the copy's version was not known.
inline cloud::Version versionAfterOwnWrite(cloud::Version known, const DocumentVersions& versions) {
    return known != 0 && versions.read == known ? versions.written : 0;
}

}  // namespace app
