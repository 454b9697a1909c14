-- SPDX-License-Identifier: GPL-3.0-or-later
-- Second process: opens the session the notes were added to, selects
-- R.program on every instance (with R.each_track, R.program + n - 1 on
-- instance n), exports the session range from the master bus to
-- R.export_dir/R.export_name.wav (with R.each_track also each track alone, to
-- track-N/R.export_name.wav there); then selects R.program_after, sets one
-- parameter to R.param_value, writes what the instances hold to
-- R.expected_file and saves.
R = dofile(arg[1])
dofile(R.lua_dir .. "/hostcheck.lua")
open_session()

local info = find_plugin_info()
if not info then give_up("the plug-in is no longer listed") end
local programs = factory_programs(info)
local instances = {}
for n = 1, R.instances do
  local t = find_track(n)
  if not t then give_up("MIDI track " .. n .. " is missing") end
  local proc, plug = instrument_of(t)
  if not proc then give_up("the plug-in on track " .. n .. " is missing") end
  local notes = 0
  for r in t:to_track():playlist():region_list():iter() do
    local mr = r:to_midiregion()
    if not mr:isnil() then
      for _ in ARDOUR.LuaAPI.note_list(mr:model()):iter() do notes = notes + 1 end
    end
  end
  report("notes", notes)
  report("wired", is_wired_to_master(t) and 1 or 0)
  local program = R.program
  if R.each_track and #programs > 0 then program = (R.program + n - 1) % #programs end
  report("program", #programs > 0 and select_program(plug, programs, program) or "none")
  report("track_program", program)
  instances[n] = { proc = proc, plug = plug }
end

-- let the disk reader fill its buffers before the export starts
ARDOUR.LuaAPI.usleep(300000)
-- The session range from the master bus to FOLDER/R.export_name.wav (the
-- preset names the file).
local function export_to(folder)
  local export = Session:simple_export()
  if not export:set_preset(R.export_preset) then return "Ardour did not find the export preset" end
  export:set_folder(folder)
  export:set_name(R.export_name)
  export:set_range(0, R.end_sample)
  if not export:check_outputs() then return "nothing to export from" end
  return export:run_export() and "ok" or "failed"
end
report("export", export_to(R.export_dir))

-- Mutes every track but `alone` (0: none muted); the change is applied by
-- the process thread, so it gets a moment.
local function mute_all_but(alone)
  local muted, open = ARDOUR.ControlListPtr(), ARDOUR.ControlListPtr()
  for n = 1, R.instances do
    local t = find_track(n)
    if alone == 0 or n == alone then open:push_back(t:mute_control()) else muted:push_back(t:mute_control()) end
  end
  if muted:size() > 0 then Session:set_controls(muted, 1, PBD.GroupControlDisposition.NoGroup) end
  if open:size() > 0 then Session:set_controls(open, 0, PBD.GroupControlDisposition.NoGroup) end
  ARDOUR.LuaAPI.usleep(300000)
end
if R.each_track then
  for n = 1, R.instances do
    mute_all_but(n)
    report("track_export", export_to(R.export_dir .. "/track-" .. n))
  end
  mute_all_but(0)
end

-- The state to find again: another program, then one parameter changed (the
-- first that keeps a value set from here; stepped parameters round it).
local out = io.open(R.expected_file, "w")
out:write("return {\n")
for n, inst in ipairs(instances) do
  report("program_after", #programs > 0 and select_program(inst.plug, programs, R.program_after) or "none")
  local chosen = -1
  for i = 0, inst.plug:parameter_count() - 1 do
    local before = get_param(inst.proc, i)
    ARDOUR.LuaAPI.set_processor_param(inst.proc, i, R.param_value)
    if math.abs(get_param(inst.proc, i) - R.param_value) <= 1e-6 and
       math.abs(before - R.param_value) > 1e-3 then
      chosen = i
      break
    end
    ARDOUR.LuaAPI.set_processor_param(inst.proc, i, before)
  end
  report("changed_param", chosen)
  if chosen >= 0 then report("changed_param_name", inst.plug:parameter_label(chosen)) end
  local after = programs[R.program_after + 1]
  out:write(string.format("  { program = %q, values = {", after and after.uri or "none"))
  for i = 0, inst.plug:parameter_count() - 1 do
    out:write(string.format("%.9g,", get_param(inst.proc, i)))
  end
  out:write("} },\n")
end
out:write("}\n")
out:close()
Session:save_state("")
report("saved", 1)
end_session()
