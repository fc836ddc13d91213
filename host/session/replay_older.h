// Another version's state played again by this program: a machine of its own runs the game from
// power-on, on the run's clock, through the keys the state carries, to the state's retrace, and
// the state reached there is compared with the file's where its sections can be read here. It
// may run inside a running game's retrace service (the window's and the page's offer): the
// running game's variables are set aside and put back around it. The file is only read.
#pragma once

#include <span>
#include <vector>

#include "host/session/session.h"
#include "host/state/older_replay.h"
#include "host/state/saved_state.h"

namespace host {

OlderReplay replay_older_state(const OlderState& older);

// A state of another run (a slot of an earlier session, with its own clock) and that run's origin:
// the run is played again the same way, and its trace records up to the state's retrace are what
// a trace that follows loads becomes before the state is taken back. Throws StateError, having
// written nothing, when the origin's keys do not lead to the state.
std::vector<Session::TraceRecord> trace_of_run(const RunOrigin& origin,
                                               std::span<const std::uint8_t> state);

}  // namespace host
