-- SPDX-License-Identifier: GPL-3.0-or-later
-- Third process: opens the saved session and compares every instance with
-- R.expected_file (its program and all parameter values), once as loaded and
-- once after switching it off and on; then removes every instance and closes.
R = dofile(arg[1])
dofile(R.lua_dir .. "/hostcheck.lua")
open_session()
local expected = dofile(R.expected_file)

local function compare(proc, plug, want)
  local last = plug:last_preset()
  local program = (last and last.valid) and last.uri or "none"
  if program ~= want.program then
    return string.format("program %s, saved %s", program, want.program)
  end
  for i = 0, #want.values - 1 do
    local v = get_param(proc, i)
    if math.abs(v - want.values[i + 1]) > 1e-6 then
      return string.format("parameter %d (%s) is %.6f, saved %.6f", i, plug:parameter_label(i), v, want.values[i + 1])
    end
  end
  return "ok"
end

local found = {}
for n = 1, R.instances do
  local t = find_track(n)
  if not t then give_up("MIDI track " .. n .. " is missing") end
  local proc, plug = instrument_of(t)
  if not proc then give_up("the plug-in on track " .. n .. " is missing") end
  report("restored", compare(proc, plug, expected[n]))
  proc:deactivate()
  proc:activate()
  ARDOUR.LuaAPI.usleep(100000)
  report("restored_after_off_on", compare(proc, plug, expected[n]))
  found[n] = { track = t, proc = proc }
end

for n, inst in ipairs(found) do
  inst.proc:deactivate()
  report("removed", inst.track:remove_processor(inst.proc, nil, true))
  inst.proc = nil
end
found = nil
collectgarbage()
end_session()
