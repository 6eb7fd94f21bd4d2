-- Run by ardour7-lua (Ardour's session scripting, no window): a session with
-- one track per plug-in format, each with the plug-in inserted and its Mode
-- set to Mid Side; saved, closed, loaded again and saved once more. The
-- plug-ins must come back with Mid Side. Between the save and the load the
-- LV2's saved state gets a Low Gain of -3.5 dB and the virtual unit chosen
-- with Auto Connect on: once loaded, the LV2 connects and sends the unit the
-- session's settings, and a turn of the unit's knob reaches its state. The
-- session folder is $TQ9_SESSION_DIR, the virtual unit's console tool
-- $TQ9_UNIT_TOOL; every line that matters starts with "ardour:".
local dir = assert(os.getenv("TQ9_SESSION_DIR"), "TQ9_SESSION_DIR is not set")
local name = "tq9"
local lv2_uri = assert(os.getenv("TQ9_LV2_URI"), "TQ9_LV2_URI is not set")
local unit_tool = assert(os.getenv("TQ9_UNIT_TOOL"), "TQ9_UNIT_TOOL is not set")
local unit_name = "Vostrel_TQ9 " .. assert(os.getenv("TQ9_VIRTUAL_UNITS"), "TQ9_VIRTUAL_UNITS is not set")
local formats = {
    { label = "LV2", type = ARDOUR.PluginType.LV2, id = lv2_uri },
    { label = "VST3", type = ARDOUR.PluginType.VST3, id = "Vostrel TQ9 Control" },
}
-- Ardour's Lua has no name for this automation type: the LV2 parameters
-- (patch:writable properties) are its controls.
local plugin_property_automation = 8
-- Low Gain of the left channel: its id, the unit's number for it, and the
-- values the test gives it, in dB and in the unit's steps (0-40 for -10 to
-- +10 dB).
local low_gain = { id = "gain_lo_left", label = "1 Low Gain", number = 3,
                   saved = -3.5, saved_device = 13, turned = 5, turned_device = 30 }

-- Closing first: plug-ins left loaded at exit take the process down.
local function fail(message)
    print("ardour: FAILED " .. message)
    pcall(close_session)
    os.exit(1)
end

-- The control of a plug-in parameter: a parameter of the VST3 by its name, a
-- property of the LV2 by its id.
local function control(processor, label, id)
    local insert = processor:to_insert()
    local automatable = insert:to_automatable()
    local plugin = insert:plugin(0)
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_label(i) == label then
            return automatable:automation_control(
                Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
        end
    end
    for urid = 0, 5000 do
        local property = automatable:automation_control(Evoral.Parameter(plugin_property_automation, 0, urid), false)
        if not property:isnil() and property:name():sub(-#id - 1) == ":" .. id then
            return property
        end
    end
    fail("no control " .. label)
end

local function mode_control(processor)
    return control(processor, "Mode", "mode")
end

-- The LV2 plug-in's state in a snapshot: the framework's text form of a
-- block, "<size>." and six bits a character, least significant first; the
-- block is an 8-byte header (a magic number, the text's length) and the
-- settings as XML, ended by a zero byte.
local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
local function lv2_state_file(snapshot)
    local file = assert(io.open(dir .. "/" .. snapshot .. ".ardour"))
    local xml = file:read("a")
    file:close()
    local id, rest = xml:match('<Processor id="(%d+)"[^>]-type="lv2"(.*)')
    local state_dir = rest and rest:match('state%-dir="([^"]+)"')
    if not state_dir then fail("no LV2 state in " .. snapshot) end
    return dir .. "/plugins/" .. id .. "/" .. state_dir .. "/state.ttl"
end

local function read_lv2_state(snapshot)
    local file = assert(io.open(lv2_state_file(snapshot)))
    local size, text = file:read("a"):match(':StateString> "(%d+)%.([^"]*)"')
    file:close()
    local bytes, bit = {}, 0
    for i = 1, tonumber(size) do bytes[i] = 0 end
    for c in text:gmatch(".") do
        local value = alphabet:find(c, 1, true) - 1
        for b = 0, 5 do
            local index = (bit + b) // 8 + 1
            if value & (1 << b) ~= 0 and index <= #bytes then
                bytes[index] = bytes[index] | (1 << ((bit + b) % 8))
            end
        end
        bit = bit + 6
    end
    local chars = {}
    for i = 1, #bytes do chars[i] = string.char(bytes[i]) end
    local block = table.concat(chars)
    return block:sub(9, 8 + string.unpack("<I4", block, 5))
end

local function write_lv2_state(snapshot, xml)
    local block = string.pack("<I4I4", 0x21324356, #xml) .. xml .. "\0"
    local chars = {}
    for i = 0, (#block * 8 + 5) // 6 - 1 do
        local value = 0
        for b = 0, 5 do
            local bit = i * 6 + b
            local byte = block:byte(bit // 8 + 1) or 0
            if byte & (1 << (bit % 8)) ~= 0 then value = value | (1 << b) end
        end
        chars[#chars + 1] = alphabet:sub(value + 1, value + 1)
    end
    local path = lv2_state_file(snapshot)
    local file = assert(io.open(path))
    local ttl = file:read("a")
    file:close()
    local text = #block .. "." .. table.concat(chars)
    local changed, count = ttl:gsub(':StateString> "[^"]*"', function() return ':StateString> "' .. text .. '"' end)
    if count ~= 1 then fail("no state string in " .. path) end
    file = assert(io.open(path, "w"))
    file:write(changed)
    file:close()
end

local function saved_lv2_value(snapshot, id)
    return tonumber(read_lv2_state(snapshot):match('<PARAM id="' .. id .. '" value="([^"]+)"'))
end

-- Sets an attribute in the saved XML where it first appears: the settings
-- shown come before the compare slot's copy of them.
local function replace_first(xml, pattern, replacement)
    local changed, count = xml:gsub(pattern, replacement, 1)
    if count ~= 1 then fail("no " .. pattern .. " in the LV2 state") end
    return changed
end

local function unit(command)
    local pipe = assert(io.popen("'" .. unit_tool .. "' " .. command .. " 2>&1"))
    local reply = pipe:read("a")
    pipe:close()
    return reply
end

-- Polls for up to five seconds until the check holds.
local function eventually(check)
    for _ = 1, 25 do
        if check() then return true end
        ARDOUR.LuaAPI.usleep(200000)
    end
    return check()
end

-- The unit's mode and the device value of one of its controls.
local function unit_holds(mode, number, value)
    local state = unit("state")
    local values = {}
    for v in (state:match("values ([%d ]+)") or ""):gmatch("%d+") do values[#values + 1] = tonumber(v) end
    return tonumber(state:match(" mode (%d+)")) == mode and values[number + 1] == value
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_sample_rate(48000)
if AudioEngine:start(false) ~= 0 then fail("the dummy audio engine did not start") end

if not create_session(dir, name, 48000) then fail("no new session") end
local wanted = {}
for _, format in ipairs(formats) do
    local track = Session:new_audio_track(2, 2, nil, 1, format.label, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
    local processor = ARDOUR.LuaAPI.new_plugin(Session, format.id, format.type, "")
    if processor:isnil() then fail(format.label .. " plug-in not found") end
    if track:add_processor_by_index(processor, 0, nil, true) ~= 0 then fail(format.label .. " not inserted") end
    local mode = mode_control(processor)
    -- The top of the range is Mid Side, in the plug-in's units (LV2: 0-2)
    -- or normalised (VST3: 0-1).
    wanted[format.label] = mode:upper()
    print(string.format("ardour: %s inserted on track %s: %s, Mode %g in %g-%g, set to %g", format.label,
                        track:name(), processor:display_name(), mode:get_value(), mode:lower(), mode:upper(),
                        mode:upper()))
    mode:set_value(mode:upper(), PBD.GroupControlDisposition.NoGroup)
end
-- An LV2 plug-in takes a change in its next cycle.
ARDOUR.LuaAPI.usleep(500000)
if Session:save_state("", false, false, false, false, false) ~= 0 then fail("not saved") end
print(string.format("ardour: saved; the LV2 state holds Mode %g", saved_lv2_value(name, "mode")))
close_session()

-- As if the unit had been chosen in the LV2's window and the knob turned there.
local xml = read_lv2_state(name)
xml = replace_first(xml, 'device_name="[^"]*"', 'device_name="' .. unit_name .. '"')
xml = replace_first(xml, 'auto_connect="[^"]*"', 'auto_connect="on"')
xml = replace_first(xml, '(<PARAM id="' .. low_gain.id .. '" value=")[^"]*"', '%1' .. low_gain.saved .. '"')
write_lv2_state(name, xml)

if not load_session(dir, name) then fail("not loaded again") end
ARDOUR.LuaAPI.usleep(500000)
for _, format in ipairs(formats) do
    local processor = Session:route_by_name(format.label):nth_plugin(0)
    if processor:isnil() then fail(format.label .. " missing after loading") end
    local value = mode_control(processor):get_value()
    print(string.format("ardour: %s after loading: %s, Mode control %g", format.label,
                        processor:display_name(), value))
    -- Ardour shows an LV2 property only as it last set it itself, which is
    -- not the restored state (see the README): the plug-in's state and the
    -- unit tell.
    if format.type == ARDOUR.PluginType.VST3 and value ~= wanted[format.label] then
        fail(string.format("%s Mode %g after loading, %g saved", format.label, value, wanted[format.label]))
    end
end

local lv2 = Session:route_by_name("LV2"):nth_plugin(0)
local lv2_low_gain = control(lv2, low_gain.label, low_gain.id)
if not eventually(function() return unit_holds(wanted.LV2, low_gain.number, low_gain.saved_device) end) then
    fail("the unit was not sent the loaded session: " .. unit("state"):gsub("\n", "; "))
end
print(string.format("ardour: the unit has the loaded Mode and %s (Ardour's LV2 control shows %g)",
                    low_gain.id, lv2_low_gain:get_value()))

unit("turn " .. low_gain.id .. " " .. low_gain.turned_device)
local turned = eventually(function()
    if Session:save_state("turned", false, false, false, false, false) ~= 0 then fail("not saved after the turn") end
    return saved_lv2_value("turned", low_gain.id) == low_gain.turned
end)
if not turned then
    fail(string.format("the LV2 state holds %s %g after the unit's knob went to %g", low_gain.id,
                       saved_lv2_value("turned", low_gain.id), low_gain.turned))
end
print(string.format("ardour: the unit's knob turned; the LV2 state holds %s %g (Ardour's LV2 control shows %g)",
                    low_gain.id, low_gain.turned, lv2_low_gain:get_value()))

if Session:save_state("reloaded", false, false, false, false, false) ~= 0 then fail("not saved again") end
local mode = saved_lv2_value("reloaded", "mode")
print(string.format("ardour: saved again; the LV2 state holds Mode %g", mode))
if mode ~= wanted.LV2 then fail(string.format("LV2 Mode %g after loading, %g saved", mode, wanted.LV2)) end
close_session()
print("ardour: passed")
