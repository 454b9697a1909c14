-- SPDX-License-Identifier: GPL-3.0-or-later
-- Opens the saved session (Ardour gives each instance its saved chunk),
-- sets the volume (parameter 35) of every instance to 0.75, so the chunk
-- saved next is known to come from the instance, saves the session again
-- (Ardour asks each instance for its chunk) and closes it.
R = dofile(arg[1])
dofile(R.lua_dir .. "/hostcheck.lua")
open_session()
for n = 1, R.instances do
  local t = find_track(n)
  local proc = t and instrument_of(t) or nil
  if not proc then give_up("the plug-in on track " .. n .. " is missing") end
  ARDOUR.LuaAPI.set_processor_param(proc, 35, 0.75)
  report("volume", get_param(proc, 35))
end
Session:save_state("")
report("saved", 1)
end_session()
