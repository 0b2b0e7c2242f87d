#pragma once

namespace race {
class RaceManager;
class Statistics;
}  // namespace race

namespace replay {

/// A lap of `racer` ended (`firstLap`: its first; `beatLastLap`: faster than its best): the
/// ghost keeps that lap's frames when it is the best so far, stores it as the track's best for
/// the player, and a new ghost copy sets off with the best lap. Nothing without a ghost.
void GhostLap(race::RaceManager& race, race::Statistics& racer, bool firstLap, bool beatLastLap);
/// Sends the best lap stored by earlier runs for the track and the player's vehicle out with
/// the player, if one is stored.
void StartStoredGhost(race::RaceManager& race, race::Statistics& racer);

}  // namespace replay
