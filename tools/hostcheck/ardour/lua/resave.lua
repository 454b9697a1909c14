-- SPDX-License-Identifier: GPL-3.0-or-later
-- Opens the saved session (Ardour gives each instance its saved chunk),
-- reports that every instance is there, saves the session again (Ardour
-- asks each instance for its chunk) and closes it.
R = dofile(arg[1])
dofile(R.lua_dir .. "/hostcheck.lua")
open_session()
for n = 1, R.instances do
  local t = find_track(n)
  local proc = t and instrument_of(t) or nil
  if not proc then give_up("the plug-in on track " .. n .. " is missing") end
  report("found", n)
end
Session:save_state("")
report("saved", 1)
end_session()
