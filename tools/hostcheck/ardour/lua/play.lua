-- Second process: opens the session the notes were added to, selects
-- R.program on every instance, exports the session range from the master bus
-- to R.export_dir/R.export_name.wav; then selects R.program_after, sets one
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
  report("program", #programs > 0 and select_program(plug, programs, R.program) or "none")
  instances[n] = { proc = proc, plug = plug }
end

-- let the disk reader fill its buffers before the export starts
ARDOUR.LuaAPI.usleep(300000)
local export = Session:simple_export()
if not export:set_preset(R.export_preset) then
  report("export", "Ardour did not find the export preset")
else
  export:set_folder(R.export_dir)
  export:set_name(R.export_name)
  export:set_range(0, R.end_sample)
  if not export:check_outputs() then
    report("export", "nothing to export from")
  else
    report("export", export:run_export() and "ok" or "failed")
  end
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
