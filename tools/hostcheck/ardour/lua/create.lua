-- SPDX-License-Identifier: GPL-3.0-or-later
-- First process: a new session with R.instances MIDI tracks, each with the
-- plug-in as its instrument; reports the parameter and program counts, then
-- saves.
R = dofile(arg[1])
dofile(R.lua_dir .. "/hostcheck.lua")
start_engine()
create_session(R.session_dir, R.session_name, R.rate)
if not Session then give_up("Ardour could not create a session") end
report("rate", Session:nominal_sample_rate())

local info, listed = find_plugin_info()
report("listed", listed)
if not info then
  end_session()
  return
end
report("name", info.name)
report("instrument", info:is_instrument() and 1 or 0)
report("programs", #factory_programs(info))

local midi = ARDOUR.DataType("midi")
local audio = ARDOUR.DataType("audio")
for n = 1, R.instances do
  local made = Session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(audio, 2),
    false, info, nil, nil, 1, track_name(n),
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local t = (made:size() == 1) and find_track(n) or nil
  local proc, plug = nil, nil
  if t then proc, plug = instrument_of(t) end
  if not proc then give_up("the plug-in could not be added to MIDI track " .. n) end
  report("params", plug:parameter_count())
  report("wired", wire_to_master(t) and 1 or 0)
end
report("added", R.instances)
Session:save_state("")
report("saved", 1)
end_session()
