-- Run by ardour7-lua (Ardour's session scripting, no window): a session with
-- one track per plug-in format, each with the plug-in inserted and its Mode
-- set to Mid Side; saved, closed, loaded again and saved once more. The
-- plug-ins must come back with Mid Side. The session folder is
-- $TQ9_SESSION_DIR; every line that matters starts with "ardour:".
local dir = assert(os.getenv("TQ9_SESSION_DIR"), "TQ9_SESSION_DIR is not set")
local name = "tq9"
local lv2_uri = assert(os.getenv("TQ9_LV2_URI"), "TQ9_LV2_URI is not set")
local formats = {
    { label = "LV2", type = ARDOUR.PluginType.LV2, id = lv2_uri },
    { label = "VST3", type = ARDOUR.PluginType.VST3, id = "Vostrel TQ9 Control" },
}
-- Ardour's Lua has no name for this automation type: the LV2 parameters
-- (patch:writable properties) are its controls.
local plugin_property_automation = 8

-- Closing first: plug-ins left loaded at exit take the process down.
local function fail(message)
    print("ardour: FAILED " .. message)
    pcall(close_session)
    os.exit(1)
end

-- The plug-in's Mode control: a parameter of the VST3, a property of the LV2.
local function mode_control(processor)
    local insert = processor:to_insert()
    local automatable = insert:to_automatable()
    local plugin = insert:plugin(0)
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_label(i) == "Mode" then
            return automatable:automation_control(
                Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
        end
    end
    for id = 0, 5000 do
        local control = automatable:automation_control(Evoral.Parameter(plugin_property_automation, 0, id), false)
        if not control:isnil() and control:name():find(":mode$") then
            return control
        end
    end
    fail("no Mode control")
end

-- The Mode the LV2 plug-in wrote into its state in the snapshot. The state
-- is the framework's text form of a block: "<size>." and six bits a
-- character, least significant first; the block is an 8-byte header and
-- the settings as XML.
local function saved_lv2_mode(snapshot)
    local file = assert(io.open(dir .. "/" .. snapshot .. ".ardour"))
    local xml = file:read("a")
    file:close()
    local id, rest = xml:match('<Processor id="(%d+)"[^>]-type="lv2"(.*)')
    local state_dir = rest and rest:match('state%-dir="([^"]+)"')
    if not state_dir then fail("no LV2 state in " .. snapshot) end
    file = assert(io.open(dir .. "/plugins/" .. id .. "/" .. state_dir .. "/state.ttl"))
    local size, text = file:read("a"):match(':StateString> "(%d+)%.([^"]*)"')
    file:close()
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local bytes, bit = {}, 0
    for i = 1, tonumber(size) do bytes[i] = 0 end
    for c in text:gmatch(".") do
        local value = alphabet:find(c, 1, true) - 1
        for b = 0, 5 do
            if value & (1 << b) ~= 0 then
                local index = (bit + b) // 8 + 1
                bytes[index] = bytes[index] | (1 << ((bit + b) % 8))
            end
        end
        bit = bit + 6
    end
    local chars = {}
    for i = 9, #bytes do chars[#chars + 1] = string.char(bytes[i]) end
    return tonumber(table.concat(chars):match('<PARAM id="mode" value="([^"]+)"'))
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
print(string.format("ardour: saved; the LV2 state holds Mode %g", saved_lv2_mode(name)))
close_session()

if not load_session(dir, name) then fail("not loaded again") end
ARDOUR.LuaAPI.usleep(500000)
for _, format in ipairs(formats) do
    local processor = Session:route_by_name(format.label):nth_plugin(0)
    if processor:isnil() then fail(format.label .. " missing after loading") end
    local value = mode_control(processor):get_value()
    print(string.format("ardour: %s after loading: %s, Mode control %g", format.label,
                        processor:display_name(), value))
    -- Ardour shows an LV2 property as it last set it or heard it, which is
    -- not the restored state: the state written next tells.
    if format.type == ARDOUR.PluginType.VST3 and value ~= wanted[format.label] then
        fail(string.format("%s Mode %g after loading, %g saved", format.label, value, wanted[format.label]))
    end
end
if Session:save_state("reloaded", false, false, false, false, false) ~= 0 then fail("not saved again") end
local mode = saved_lv2_mode("reloaded")
print(string.format("ardour: saved again; the LV2 state holds Mode %g", mode))
if mode ~= wanted.LV2 then fail(string.format("LV2 Mode %g after loading, %g saved", mode, wanted.LV2)) end
close_session()
print("ardour: passed")
