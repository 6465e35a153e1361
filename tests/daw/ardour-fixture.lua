-- One step of the saved-session test, run by ardour-fixture-test.sh in its own ardour7-lua process
-- (QUOBBLE_STEP), for the fixture folder QUOBBLE_FIXTURE, whose fixture.lua names the release, the
-- values, the automation lanes and the seed (if any) its sessions were made with:
--   base    (making a fixture with its own input) a 48 kHz session at 120 BPM with one stereo
--           track holding a recorded take, which then gets the input signal as 16-bit files
--   unplug  (making a fixture that plays another's input) that fixture's VST3 session, its plug-in
--           taken off
--   insert  (making the fixture) the plug-in on the track at the fixture's values, with its
--           automation lanes played back, saved; the plug-in's state must hold a seed if the
--           release saves one (one that names a seed), and none otherwise
--   seed    (making a fixture; nothing for one that names no seed) the saved plug-in state given
--           the fixture's seed; the session opened with the same release and saved again, when
--           the plug-in's state must hold that seed
--   check   the saved session: the values and the lanes are back and every other parameter is at
--           its default; exported, the export's audio data written to QUOBBLE_DATA for the
--           caller to compare; saved again as "checked", where the plug-in's state must hold the
--           values and a seed (the session's own, or one derived from the state when it holds
--           none), which it reports. Through LV2, the session holds no values for the ports of
--           today's plug-in: what Ardour's controls of them read is reported, and must be their
--           defaults, while the plug-in plays the session's values.
--   reopen  the "checked" snapshot: the lanes are back; exported into QUOBBLE_DATA, for the caller
--           to compare with the recorded export
local step = os.getenv("QUOBBLE_STEP")
local folder = os.getenv("QUOBBLE_SESSION")
local format = os.getenv("QUOBBLE_FORMAT") -- "VST3" or "LV2"
local plugin = os.getenv("QUOBBLE_PLUGIN") -- the VST3 name or the LV2 URI
local exportPreset = os.getenv("QUOBBLE_EXPORT_PRESET")
local dataPath = os.getenv("QUOBBLE_DATA")
local fixture = dofile(os.getenv("QUOBBLE_FIXTURE") .. "/fixture.lua")
local name = "quobble"
local track = "Audio 1"
local rate = 48000
local seconds = 4

-- The plug-in's parameters in the hosts' order: the ID, the VST3 label, the default and the real
-- range. The last five came with 2.1.
local parameters = {
    { id = "RateNumerator", label = "Rate N", default = 1, lower = 1, upper = 8, steps = true },
    { id = "RateDenominator", label = "Rate D", default = 16, lower = 1, upper = 32, steps = true },
    { id = "Swing", label = "Swing", default = 50, lower = 25, upper = 75 },
    { id = "Probability", label = "Probability", default = 100, lower = 0, upper = 100 },
    { id = "Through", label = "Through", default = 0, lower = 0, upper = 1, steps = true },
    { id = "Divisions", label = "Divisions", default = 8, lower = 2, upper = 32, steps = true },
    { id = "Sync", label = "Sync", default = 0, lower = 0, upper = 1, steps = true },
    { id = "Stereo", label = "Stereo", default = 0, lower = 0, upper = 1, steps = true },
    { id = "Scatter", label = "Scatter", default = 0, lower = 0, upper = 100 },
    { id = "DryWetMix", label = "Dry/Wet Mix", default = 100, lower = 0, upper = 100 },
    { id = "Decay", label = "Decay", default = 0, lower = 0, upper = 100 },
    { id = "Pitch", label = "Pitch", default = 0, lower = -12, upper = 12 },
    { id = "Reverse", label = "Reverse", default = 0, lower = 0, upper = 100 },
    { id = "Tone", label = "Tone", default = 0, lower = -100, upper = 100 },
    { id = "Hold", label = "Hold", default = 0, lower = 0, upper = 1, steps = true },
}

local daw = dofile(os.getenv("QUOBBLE_DAW_COMMON"))
local report, fail, readFile, writeFile, wavChunks = daw.report, daw.fail, daw.readFile, daw.writeFile, daw.wavChunks

-- The fixture's values in the parameters' order, each with its parameter's ID, label, default and
-- range. Values that are not whole numbers are exact in binary at their place in the range, so the
-- normalised VST3 values and the automation compare exactly.
local settings, byId = {}, {}
for _, parameter in ipairs(parameters) do
    byId[parameter.id] = parameter
    local value = fixture.values[parameter.id]
    if value ~= nil then
        local setting = { value = value }
        for key, field in pairs(parameter) do setting[key] = field end
        settings[#settings + 1] = setting
        byId[parameter.id] = setting
    end
end
for id in pairs(fixture.values) do
    if not byId[id] then fail("the fixture sets " .. id .. ", which is no parameter") end
end
-- Each lane with its setting; its first point is the value set.
for _, lane in ipairs(fixture.lanes) do
    lane.setting = byId[lane.id]
    if not lane.setting or lane.setting.value ~= lane.points[1][2] then
        fail("the fixture's " .. lane.id .. " lane does not start at a value the fixture sets")
    end
end

-- The left and right files of the track's take, as the session names them.
local function takeFiles()
    local session = readFile(folder .. "/" .. name .. ".ardour")
    local audio = folder .. "/interchange/" .. folder:match("([^/]+)$") .. "/audiofiles/"
    local left = session:match('<Source name="([^"]*%%L%.wav)"')
    local right = session:match('<Source name="([^"]*%%R%.wav)"')
    if not left or not right then fail("the session names no stereo take") end
    return audio .. left, audio .. right
end

local function inputSignal(index, channel)
    return daw.pluckedNotes((index - 1) / rate, channel, 0)
end

-- Replaces each recorded file with a 16-bit one of the same length holding the input signal.
local function writeInput()
    for channel, path in ipairs({ takeFiles() }) do
        local wav = readFile(path)
        local fmt, _, size = wavChunks(wav, path)
        local frames = size // (fmt.bits // 8)
        local parts = { "RIFF", string.pack("<I4", 36 + 2 * frames), "WAVE",
                        "fmt ", string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, rate, 2 * rate, 2, 16),
                        "data", string.pack("<I4", 2 * frames) }
        for i = 1, frames do
            parts[#parts + 1] = string.pack("<i2", math.floor(inputSignal(i, channel) * 32767 + 0.5))
        end
        writeFile(path, table.concat(parts))
    end
end

-- JUCE's own text form of binary data: the byte count, a dot, then six bits a character, low first.
local function decodeJuceBase64(text)
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local size, encoded = text:match("^(%d+)%.(.*)$")
    if not size then fail("the LV2 state is not in JUCE's text form") end
    local bytes, bits, count = {}, 0, 0
    for char in encoded:gmatch(".") do
        bits = bits | (alphabet:find(char, 1, true) - 1) << count
        count = count + 6
        while count >= 8 and #bytes < tonumber(size) do
            bytes[#bytes + 1] = string.char(bits & 0xff)
            bits, count = bits >> 8, count - 8
        end
    end
    return table.concat(bytes)
end

local function encodeBase64(bytes)
    local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    local text = {}
    for at = 1, #bytes, 3 do
        local first, second, third = bytes:byte(at, at + 2)
        local bits = first << 16 | (second or 0) << 8 | (third or 0)
        local chars = {}
        for shift = 18, 0, -6 do
            local index = (bits >> shift & 63) + 1
            chars[#chars + 1] = alphabet:sub(index, index)
        end
        local missing = at + 2 - #bytes
        for i = 1, missing > 0 and missing or 0 do chars[5 - i] = "=" end
        text[#text + 1] = table.concat(chars)
    end
    return table.concat(text)
end

local function encodeJuceBase64(bytes)
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local text = { tostring(#bytes), "." }
    for bit = 0, #bytes * 8 - 1, 6 do
        local at = bit // 8 + 1
        local index = ((bytes:byte(at) | (bytes:byte(at + 1) or 0) << 8) >> bit % 8 & 63) + 1
        text[#text + 1] = alphabet:sub(index, index)
    end
    return table.concat(text)
end

-- Where Ardour saved the plug-in's state in the given snapshot: the file, its text, and the
-- encoded state in it with its place. Through VST3 the session file holds it (in base64); through
-- LV2 the state folder the session names does (in JUCE's text form).
local function stateLocation(snapshot, anyLv2State)
    local path = folder .. "/" .. snapshot .. ".ardour"
    local file = readFile(path)
    if format == "VST3" then
        local from, text, to = file:match('<Processor id="%d+" name="Quobble v2".-<vst3 .-<chunk>()(.-)()</chunk>')
        if not text then fail("no VST3 state in " .. snapshot) end
        return { path = path, file = file, from = from, to = to, text = text }
    end
    local id, ports = file:match('<Processor id="(%d+)" name="Quobble v2".-(<lv2 .-</lv2>)')
    local stateFolder = ports and ports:match('^<lv2 [^>]-state%-dir="([^"]+)"')
    if not stateFolder then fail("no LV2 state in " .. snapshot) end
    path = folder .. "/plugins/" .. id .. "/" .. stateFolder .. "/state.ttl"
    file = readFile(path)
    local from, text, to = file:match(':StateString> "()([^"]+)()"')
    if not text and not anyLv2State then fail("no state string in the LV2 state") end
    return { path = path, file = file, from = from, to = to, text = text, id = id, stateFolder = stateFolder, ports = ports }
end

-- The saved state as bytes: through VST3, Ardour's container of the component's state; through
-- LV2, the plug-in's own.
local function stateBytes(location)
    if format == "VST3" then return daw.decodeBase64(location.text) end
    return decodeJuceBase64(location.text)
end

-- The plug-in's own state, as Ardour saved it in the given snapshot: its XML document.
local function savedPluginState(snapshot)
    local state = stateBytes(stateLocation(snapshot))
    return state:match("<Vandrell.-</Vandrell>")
        or fail("the plug-in's state in " .. snapshot .. " is not its XML: " .. state)
end

local seedPattern = '^<Vandrell [^>]-seed="(%d+)"'

-- The plug-in's state with the given seed in place of the one it holds. It starts with the
-- envelope of JUCE's copyXmlToBinary ("VC2!", the size of the text with its closing zero byte, the
-- text); what follows (JUCE's data of its VST3 wrapper) stays as it is.
local function stateWithSeed(state, seed)
    if state:sub(1, 4) ~= "VC2!" then fail("the plug-in's state is not in JUCE's binary envelope") end
    local size = string.unpack("<I4", state, 5)
    local text = state:sub(9, 8 + size)
    local head, tail = text:match('^(.-<Vandrell [^>]- seed=")%d+(".*)$')
    if not head then fail("the plug-in's saved state holds no seed: " .. text) end
    local changed = head .. seed .. tail
    return "VC2!" .. string.pack("<I4", #changed) .. changed .. state:sub(9 + size)
end

-- Ardour keeps a VST3 plug-in's state in the layout of a VST3 preset file: "VST3", a version, the
-- class ID and the offset of the chunk list; the chunks; "List", their number and the ID, offset
-- and size of each. The component's chunk ("Comp") gets the seed; the offsets after it move.
local function vst3StateWithSeed(container, seed)
    if container:sub(1, 4) ~= "VST3" then fail("the VST3 state is not in the layout of a preset file") end
    local listAt = string.unpack("<i8", container, 41)
    if container:sub(listAt + 1, listAt + 4) ~= "List" then fail("the VST3 state has no chunk list") end
    local count = string.unpack("<i4", container, listAt + 5)
    local entries, component = {}, nil
    for i = 1, count do
        local id, offset, size = string.unpack("<c4i8i8", container, listAt + 9 + (i - 1) * 20)
        entries[i] = { id = id, offset = offset, size = size }
        if id == "Comp" then component = entries[i] end
    end
    if not component then fail("the VST3 state holds no component state") end
    local state = container:sub(component.offset + 1, component.offset + component.size)
    local changed = stateWithSeed(state, seed)
    local moved = #changed - #state
    local list = { "List", string.pack("<i4", count) }
    for _, entry in ipairs(entries) do
        list[#list + 1] = string.pack("<c4i8i8", entry.id,
            entry.offset > component.offset and entry.offset + moved or entry.offset,
            entry == component and #changed or entry.size)
    end
    return container:sub(1, 40) .. string.pack("<i8", listAt + moved) .. container:sub(49, component.offset)
        .. changed .. container:sub(component.offset + component.size + 1, listAt) .. table.concat(list)
        .. container:sub(listAt + 9 + count * 20)
end

-- Gives the plug-in's state saved in the session file the given seed, written back in the form
-- Ardour read it in.
local function giveSavedStateSeed(seed)
    local location = stateLocation(name)
    local state = stateBytes(location)
    local encode = format == "VST3" and encodeBase64 or encodeJuceBase64
    if encode(state) ~= location.text then fail("the saved state does not encode back to the text it was read from") end
    local changed = format == "VST3" and vst3StateWithSeed(state, seed) or stateWithSeed(state, seed)
    writeFile(location.path, location.file:sub(1, location.from - 1) .. encode(changed) .. location.file:sub(location.to))
end

-- The parameter values in a plug-in state, by ID, as written.
local function stateValues(state)
    local values = {}
    for id, value in state:gmatch('<PARAM id="([^"]+)" value="([^"]+)"/>') do
        values[id] = value
    end
    return values
end

-- What the plug-in gave Ardour to save in the given snapshot: its parameter values (numbers, by ID),
-- its seed (nil when it saved none) and a description for messages. Through VST3 the plug-in's own
-- document holds both. Through LV2, a state of the 2.0 or 2.1 LV2 is that document (as JUCE's
-- wrapper saved it); today's keeps the parameters on the ports, whose values Ardour saves in the
-- session, and in its state folder the seed and the values that are not on the ports.
local function savedSetting(snapshot)
    local location = stateLocation(snapshot, true)
    if format == "VST3" or location.text then
        local document = savedPluginState(snapshot)
        local values = {}
        for id, value in pairs(stateValues(document)) do values[id] = tonumber(value) end
        return values, document:match(seedPattern), document
    end
    local values = {}
    for symbol, value in location.ports:gmatch('<Port symbol="([^"]+)" value="([^"]+)"/>') do
        values[symbol] = tonumber(value)
    end
    for id, value in (location.file:match('#valuesNotOnPorts> "([^"]*)"') or ""):gmatch("([^%s=]+)=(%S+)") do
        values[id] = tonumber(value)
    end
    return values, location.file:match('#seed> "(%d+)"'), location.ports .. "\n" .. location.file
end

local function theTrack()
    return daw.theTrack(track)
end

local function theProcessor()
    local processor = theTrack():nth_plugin(0)
    if processor:isnil() then fail("no plug-in on " .. track) end
    return processor
end

-- The plug-in's parameter controls, by label (VST3) or by ID (LV2, whose controls Ardour names
-- after the property URI).
local function controlsOf(processor)
    local controls = {}
    local prefix = "property-" .. plugin .. ":"
    local automatable = processor:to_automatable()
    for p in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(p, false)
        if control and not control:isnil() then
            if format == "VST3" then
                controls[control:desc().label] = control
            elseif control:name():sub(1, #prefix) == prefix then
                controls[control:name():sub(#prefix + 1)] = control
            end
        end
    end
    return controls
end

-- The LV2's port controls, by parameter ID: every control that is not a property's and has the
-- label of a parameter.
local function portControlsOf(processor)
    local controls = {}
    local automatable = processor:to_automatable()
    for p in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(p, false)
        if control and not control:isnil() and control:name():sub(1, 9) ~= "property-" then
            for _, parameter in ipairs(parameters) do
                if control:desc().label == parameter.label then controls[parameter.id] = control end
            end
        end
    end
    return controls
end

local function keyOf(setting)
    return format == "VST3" and setting.label or setting.id
end

-- The real range itself (LV2) or 0 to 1 (VST3).
local function checkRange(control, setting)
    daw.controlRange(control, setting, format)
end

local function toControl(control, setting, value)
    checkRange(control, setting)
    if format == "LV2" then return value end
    return (value - setting.lower) / (setting.upper - setting.lower)
end

local function toReal(control, setting, value)
    checkRange(control, setting)
    if format == "LV2" then return value end
    return setting.lower + value * (setting.upper - setting.lower)
end

local function laneControl(controls, lane)
    return controls[keyOf(lane.setting)] or fail("no parameter " .. lane.id)
end

-- The fixture's lanes hold exactly their points and play them back; every other parameter has
-- none that plays.
local function checkAutomation(controls)
    local laneKeys = {}
    for _, lane in ipairs(fixture.lanes) do
        local control = laneControl(controls, lane)
        laneKeys[keyOf(lane.setting)] = true
        if control:automation_state() ~= ARDOUR.AutoState.Play then
            fail("the " .. lane.id .. " automation is in state " .. tostring(control:automation_state()) .. ", not Play")
        end
        local seen = {}
        for event in control:alist():events():iter() do
            seen[#seen + 1] = { event.when:samples(), toReal(control, lane.setting, event.value) }
        end
        local function describe(points)
            local text = {}
            for _, point in ipairs(points) do text[#text + 1] = point[1] .. ": " .. point[2] end
            return table.concat(text, ", ")
        end
        local same = #seen == #lane.points
        for i, point in ipairs(lane.points) do
            same = same and seen[i][1] == point[1] and seen[i][2] == point[2]
        end
        if not same then
            fail("the " .. lane.id .. " automation is " .. describe(seen) .. ", not " .. describe(lane.points))
        end
        report("the " .. lane.id .. " automation plays back " .. describe(seen))
    end
    for key, control in pairs(controls) do
        if not laneKeys[key] and control:automation_state() ~= ARDOUR.AutoState.Off then
            fail(key .. " has automation in state " .. tostring(control:automation_state()) .. ", and the fixture none")
        end
    end
end

-- Exports the session into export/fixture and writes the export's audio data to QUOBBLE_DATA.
local function export()
    local path = daw.export(folder .. "/export/fixture", "fixture", exportPreset)
    local wav = readFile(path)
    local fmt, offset, size = wavChunks(wav, path)
    if fmt.tag ~= 3 or fmt.bits ~= 32 or fmt.channels ~= 2 or fmt.rate ~= rate then
        fail(string.format("the export has format %d, %d bits, %d channels at %d Hz, not 32-bit float stereo at %d Hz",
            fmt.tag, fmt.bits, fmt.channels, fmt.rate, rate))
    end
    writeFile(dataPath, wav:sub(offset, offset + size - 1))
    report(string.format("exported %d frames", size // 8))
end

if step == "base" or step == "unplug" or step == "insert" or (step == "seed" and fixture.seed) or step == "check"
    or step == "reopen" then
    daw.useDummyEngine(step == "base")
end

-- Records silence on a new track for as long as the input; the take's files get it later. The
-- track is not held past the recording: Lua must let go of it before the session closes.
local function recordTake()
    local recorded = Session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                             ARDOUR.TrackMode.Normal, true, false):front()
    -- Looked at often, so that the take at ten times real time ends soon after.
    daw.record({ recorded }, seconds * rate, nil, 20000)
end

-- The plug-in on the track at the settings, with the lanes, saved.
local function insert()
    local pluginType = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin, pluginType, "")
    if processor:isnil() then fail("Ardour does not find the " .. format .. " plug-in " .. plugin) end
    theTrack():add_processor_by_index(processor, 0, nil, true)
    local controls = controlsOf(processor)
    for _, setting in ipairs(settings) do
        local control = controls[keyOf(setting)] or fail("no parameter " .. setting.id)
        control:set_value(toControl(control, setting, setting.value), PBD.GroupControlDisposition.NoGroup)
    end
    for _, lane in ipairs(fixture.lanes) do
        local control = laneControl(controls, lane)
        local list = control:alist()
        for _, point in ipairs(lane.points) do
            list:add(Temporal.timepos_t(point[1]), toControl(control, lane.setting, point[2]), false, true)
        end
        control:set_automation_state(ARDOUR.AutoState.Play)
    end
    -- Ardour hands values to an LV2 plug-in in its next processed blocks.
    ARDOUR.LuaAPI.usleep(1500000)
    Session:save_state("", false, false, false, false, false)
    checkAutomation(controls)
    local saved = savedPluginState(name)
    if fixture.seed then
        if not saved:match(seedPattern) then fail("the plug-in saved no seed, so it is not " .. fixture.release .. ": " .. saved) end
        report("the plug-in's state holds a seed")
    else
        if saved:match(seedPattern) then fail("the plug-in saved a seed, so it is not " .. fixture.release .. ": " .. saved) end
        report("the plug-in's state holds no seed")
    end
end

-- The session saved by insert, its plug-in's state given the fixture's seed, opened and saved
-- again: the plug-in itself then saves (through LV2: Ardour keeps the state folder only when the
-- plug-in's state equals it) the seed and the values, and the lanes stay.
local function saveWithSeed()
    local controls = controlsOf(theProcessor())
    Session:save_state("", false, false, false, false, false)
    local saved = savedPluginState(name)
    if saved:match(seedPattern) ~= fixture.seed then fail("the plug-in saved not the seed it was given: " .. saved) end
    local values = stateValues(saved)
    for _, setting in ipairs(settings) do
        local expected = string.format("%.1f", setting.value)
        if values[setting.id] ~= expected then
            fail("the plug-in's state has " .. setting.id .. " " .. tostring(values[setting.id]) .. ", not " .. expected .. ": " .. saved)
        end
    end
    checkAutomation(controls)
    report("the plug-in's state holds the seed " .. fixture.seed)
end

-- The track without plug-ins, saved.
local function unplug()
    local track = theTrack()
    while not track:nth_plugin(0):isnil() do
        track:remove_processor(track:nth_plugin(0), nil, true)
    end
    Session:save_state("", false, false, false, false, false)
    if readFile(folder .. "/" .. name .. ".ardour"):find('name="Quobble v2"', 1, true) then
        fail("the saved session still holds the plug-in")
    end
    report("the track holds no plug-in")
end

-- Only the LV2 state folder the session names: one saved before is of no use to the fixture.
local function removeOlderLv2States()
    if format ~= "LV2" then return end
    local location = stateLocation(name)
    os.execute('cd "' .. folder .. '/plugins/' .. location.id .. '" && for state in state*; do '
        .. '[ "$state" = "' .. location.stateFolder .. '" ] || rm -rf "$state"; done')
end

-- The loaded session against the settings, exported, and its plug-in's state against its saved one.
local function check()
    local controls = controlsOf(theProcessor())
    local known = {}
    for _, setting in ipairs(settings) do
        local control = controls[keyOf(setting)] or fail("no parameter " .. setting.id .. " after loading")
        known[keyOf(setting)] = true
        local default = toReal(control, setting, control:desc().normal)
        if math.abs(default - setting.default) > 1e-4 then
            fail(setting.id .. " has the default " .. default .. ", not " .. setting.default)
        end
        -- Ardour keeps VST3 values in its session; the 2.0 and 2.1 LV2 kept them in its own state
        -- (checked below), and Ardour's controls of those properties read only what Ardour set.
        if format == "VST3" then
            local value = toReal(control, setting, control:get_value())
            local wrong = setting.steps and math.floor(value + 0.5) ~= setting.value
                or not setting.steps and math.abs(value - setting.value) > 1e-4
            if wrong then fail(setting.id .. " is " .. value .. " after loading, not " .. setting.value) end
        end
    end
    -- Parameters the session has no value of its own for (Bypass, and any added since) stay at
    -- their defaults.
    if format == "VST3" then
        for label, control in pairs(controls) do
            if not known[label] and math.abs(control:get_value() - control:desc().normal) > 1e-6 then
                fail(label .. " is " .. control:get_value() .. " after loading, not its default " .. control:desc().normal)
            end
        end
    end
    checkAutomation(controls)
    -- Through LV2, Ardour's controls of the ports read what the session holds for them: nothing,
    -- so their defaults, as nothing writes them without the plug-in's window.
    if format == "LV2" then
        local ports = portControlsOf(theProcessor())
        local shown = {}
        for _, parameter in ipairs(parameters) do
            local control = ports[parameter.id] or fail("no port control of " .. parameter.id .. " after loading")
            shown[#shown + 1] = string.format("%s %g", parameter.label, control:get_value())
            if control:get_value() ~= parameter.default then
                fail("Ardour's control of the port " .. parameter.id .. " reads " .. control:get_value()
                    .. " after loading, not its default " .. parameter.default)
            end
        end
        report("Ardour's controls of the ports after loading: " .. table.concat(shown, ", "))
        -- Those of the 2.1 properties read what Ardour itself set, or their lanes: reported only.
        local properties = {}
        for _, parameter in ipairs(parameters) do
            properties[#properties + 1] = string.format("%s (2.1) %g", parameter.label, controls[parameter.id]:get_value())
        end
        report("Ardour's controls of the 2.1 properties after loading: " .. table.concat(properties, ", "))
    end
    export()
    ARDOUR.LuaAPI.usleep(500000)
    -- Saved again under another name, the loaded plug-in gives its state anew, seed included.
    Session:save_state("checked", false, false, false, false, false)
    local values, loadedSeed, checked = savedSetting("checked")
    for _, setting in ipairs(settings) do
        if values[setting.id] ~= setting.value then
            fail("the loaded plug-in saved " .. setting.id .. " " .. tostring(values[setting.id]) .. ", not " .. setting.value .. ": " .. checked)
        end
    end
    if format == "LV2" then
        for _, parameter in ipairs(parameters) do
            if not known[keyOf(parameter)] and values[parameter.id] ~= parameter.default then
                fail("the loaded plug-in saved " .. parameter.id .. " " .. tostring(values[parameter.id]) .. ", not its default: " .. checked)
            end
        end
    end
    local _, savedSeed, saved = savedSetting(name)
    if savedSeed ~= fixture.seed then
        fail("the session's plug-in state holds the seed " .. (savedSeed or "none") .. ", where " .. fixture.release
            .. " saved " .. (fixture.seed or "none") .. ": " .. saved)
    end
    if not loadedSeed then fail("the loaded plug-in saved no seed: " .. checked) end
    if fixture.seed and loadedSeed ~= fixture.seed then
        fail("the loaded plug-in holds the seed " .. loadedSeed .. ", not the session's " .. fixture.seed)
    end
    report("the loaded plug-in holds the values and the " .. (fixture.seed and "saved" or "derived") .. " seed " .. loadedSeed)
end

-- The session as the plug-in saved it again, exported.
local function reopen()
    checkAutomation(controlsOf(theProcessor()))
    export()
    report("the session saved again plays")
end

if step == "base" then
    if not create_session(folder, name, rate) then fail("cannot create a session in " .. folder) end
    recordTake()
    Session:save_state("", false, false, false, false, false)
    collectgarbage()
    close_session()
    writeInput()
    os.execute('rm -rf "' .. folder .. '/peaks"')
elseif step == "seed" and not fixture.seed then
    report("the fixture names no seed: the saved state keeps none")
elseif step == "unplug" or step == "insert" or step == "seed" or step == "check" or step == "reopen" then
    if step == "seed" then giveSavedStateSeed(fixture.seed) end
    if not load_session(folder, step == "reopen" and "checked" or name) then fail("cannot load the session") end
    local steps = { unplug = unplug, insert = insert, seed = saveWithSeed, check = check, reopen = reopen }
    steps[step]()
    -- Lua lets go of the session's objects before it closes.
    collectgarbage()
    close_session()
    if step == "seed" then removeOlderLv2States() end
else
    fail("unknown step " .. tostring(step))
end
report(step .. " done")
quit()
