-- SPDX-License-Identifier: GPL-3.0-or-later
-- Shared by the session scripts of the Ardour host check. Each script runs as
--   ardour7-lua SCRIPT.lua RUN.lua
-- where RUN.lua (written by check.sh) returns the run's settings R, and
-- reports what it finds as lines "HC key=value" on standard output.
io.stdout:setvbuf("no")

function report(key, value)
  print("HC " .. key .. "=" .. tostring(value))
end

-- Stops the script with a reason; the session is closed first so that the
-- process still ends normally and its exit status means something.
function give_up(reason)
  report("error", reason)
  if Session then close_session() end
  os.exit(3)
end

function start_engine()
  if not AudioEngine:set_backend("None (Dummy)", "", "") then
    give_up("Ardour has no 'None (Dummy)' audio backend")
  end
  AudioEngine:set_sample_rate(R.rate)
  if R.buffer_size > 0 then AudioEngine:set_buffer_size(R.buffer_size) end
  local rc = AudioEngine:start(false)
  if rc ~= 0 then give_up("the audio engine did not start (" .. tostring(rc) .. ")") end
end

function open_session()
  start_engine()
  load_session(R.session_dir, R.session_name)
  if not Session then give_up("Ardour could not open the session") end
end

function end_session()
  close_session()
  report("closed", 1)
end

-- The plug-in kind Ardour gives the format: VST 2.x on Linux is "LXVST".
function plugin_type()
  if R.format == "lv2" then return ARDOUR.PluginType.LV2 end
  return ARDOUR.PluginType.LXVST
end

-- The listed plug-in under test: a VST by its file, an LV2 plug-in by its URI.
function find_plugin_info()
  local found, listed = nil, 0
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == plugin_type() then
      local id = (R.format == "lv2") and p.unique_id or p.path
      if id == R.plugin then
        listed = listed + 1
        found = found or p
      end
    end
  end
  return found, listed
end

function track_name(n)
  return R.track_prefix .. " " .. n
end

function find_track(n)
  for t in Session:get_tracks():iter() do
    if t:name() == track_name(n) then return t end
  end
  return nil
end

-- The instrument processor of track n and its plug-in, or nil.
function instrument_of(t)
  local proc = t:the_instrument()
  if proc:isnil() then return nil end
  local insert = proc:to_insert()
  if insert:isnil() or insert:plugin(0):isnil() then return nil end
  return proc, insert:plugin(0)
end

-- The plug-in's own programs, as Ardour lists them: its factory presets in
-- order (for a VST 2.x plug-in, "VST:<id>:<program number>").
function factory_programs(info)
  local list = {}
  for p in info:get_presets(false):iter() do
    if not p.user then list[#list + 1] = p end
  end
  return list
end

function select_program(plug, programs, n)
  local record = programs[n + 1]
  if not record then return "program " .. n .. " does not exist" end
  local preset = plug:preset_by_uri(record.uri)
  if not preset or not plug:load_preset(preset) then return "could not load " .. record.uri end
  return "ok"
end

function get_param(proc, i)
  return ARDOUR.LuaAPI.get_processor_param(proc, i, true)
end

local function wired_to_master(t)
  local master = Session:master_out():input()
  local outs = t:output():n_ports():n_audio()
  if outs == 0 then return false end
  for i = 0, outs - 1 do
    local to = master:audio(i % master:n_ports():n_audio()):name()
    if not t:output():audio(i):connected_to(to) then return false end
  end
  return true
end

-- Ardour wires a new track to the master bus from another thread: wait for it
-- (up to 5 s) and wire it here if it never comes, so the saved session plays.
function wire_to_master(t)
  for _ = 1, 100 do
    if wired_to_master(t) then return true end
    ARDOUR.LuaAPI.usleep(50000)
  end
  local master = Session:master_out():input()
  for i = 0, t:output():n_ports():n_audio() - 1 do
    t:output():audio(i):connect(master:audio(i % master:n_ports():n_audio()):name())
  end
  return wired_to_master(t)
end

function is_wired_to_master(t)
  return wired_to_master(t)
end
