-- One step of the saved-session test, run by ardour-fixture-test.sh in its own ardour7-lua process
-- (QUOBBLE_STEP):
--   base    (making the fixture) a 48 kHz session at 120 BPM with one stereo track holding a
--           recorded take, which then gets the input signal as 16-bit files
--   insert  (making the fixture) the plug-in on the track at the settings below, with a Swing
--           automation lane played back, saved; the plug-in's state must hold no seed, as 2.0.0
--           saved none
--   check   the saved session: the settings and the automation are back and every other parameter
--           is at its default; exported, the export's audio data written to QUOBBLE_DATA for the
--           caller to compare; saved again as "checked", where the plug-in's state must hold the
--           settings and a seed (derived from the state, which holds none), which it reports
local step = os.getenv("QUOBBLE_STEP")
local folder = os.getenv("QUOBBLE_SESSION")
local format = os.getenv("QUOBBLE_FORMAT") -- "VST3" or "LV2"
local plugin = os.getenv("QUOBBLE_PLUGIN") -- the VST3 name or the LV2 URI
local exportPreset = os.getenv("QUOBBLE_EXPORT_PRESET")
local dataPath = os.getenv("QUOBBLE_DATA")
local name = "quobble"
local track = "Audio 1"
local rate = 48000
local seconds = 4

-- Real values. Those that are not whole numbers are exact in binary at their place in the range,
-- so the normalised VST3 values and the automation compare exactly.
local settings = {
    { id = "RateNumerator", label = "Rate N", value = 1, default = 1, lower = 1, upper = 8, steps = true },
    { id = "RateDenominator", label = "Rate D", value = 8, default = 16, lower = 1, upper = 32, steps = true },
    { id = "Swing", label = "Swing", value = 62.5, default = 50, lower = 25, upper = 75 },
    { id = "Probability", label = "Probability", value = 75, default = 100, lower = 0, upper = 100 },
    { id = "Through", label = "Through", value = 1, default = 0, lower = 0, upper = 1, steps = true },
    { id = "Divisions", label = "Divisions", value = 6, default = 8, lower = 2, upper = 32, steps = true },
    { id = "Sync", label = "Sync", value = 0, default = 0, lower = 0, upper = 1, steps = true },
    { id = "Stereo", label = "Stereo", value = 1, default = 0, lower = 0, upper = 1, steps = true },
    { id = "Scatter", label = "Scatter", value = 37.5, default = 0, lower = 0, upper = 100 },
    { id = "DryWetMix", label = "Dry/Wet Mix", value = 87.5, default = 100, lower = 0, upper = 100 },
}
-- Swing, played back from its automation lane: the sample and the real value of each point (the
-- first is the value set above).
local swingPoints = { { 0, 62.5 }, { 48000, 37.5 }, { 120000, 68.75 }, { 168000, 50 } }

-- Written at once: Ardour may crash on its way out and take buffered output with it.
local function report(message)
    io.stdout:write("ardour-test: " .. message .. "\n")
    io.stdout:flush()
end

local function fail(message)
    report("FAILED: " .. message)
    os.exit(1)
end

local function readFile(path)
    local file = io.open(path, "rb")
    if not file then fail("cannot read " .. path) end
    local data = file:read("a")
    file:close()
    return data
end

local function writeFile(path, data)
    local file = io.open(path, "wb")
    if not file then fail("cannot write " .. path) end
    file:write(data)
    file:close()
end

-- The format fields and the offset and size of the data chunk of a WAV file.
local function wavChunks(wav, path)
    if wav:sub(1, 4) ~= "RIFF" or wav:sub(9, 12) ~= "WAVE" then fail(path .. " is not a WAV file") end
    local at, fmt = 13, nil
    while at + 8 <= #wav do
        local id, size = wav:sub(at, at + 3), string.unpack("<I4", wav, at + 4)
        if id == "fmt " then
            local tag, channels, sampleRate, _, _, bits = string.unpack("<I2I2I4I4I2I2", wav, at + 8)
            fmt = { tag = tag, channels = channels, rate = sampleRate, bits = bits }
        end
        if id == "data" then
            if not fmt then fail(path .. " has no format chunk before its data") end
            return fmt, at + 8, size
        end
        at = at + 8 + size + size % 2
    end
    fail(path .. " has no audio data")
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

-- Plucked notes every sixteenth at 120 BPM, panned from side to side.
local function inputSignal(index, channel)
    local t = (index - 1) / rate
    local note = math.floor(t / 0.125)
    local since = t - note * 0.125
    local pan = 0.5 + 0.4 * math.sin(note * 1.3)
    local gain = channel == 1 and 1 - pan or pan
    local pitch = 220 + 55 * (note % 5)
    return 0.4 * gain * math.exp(-since * 20) * math.sin(2 * math.pi * pitch * since)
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

local function decodeBase64(text)
    local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    local bytes, bits, count = {}, 0, 0
    for char in text:gmatch("[%w%+/]") do
        bits = bits << 6 | (alphabet:find(char, 1, true) - 1)
        count = count + 6
        if count >= 8 then
            count = count - 8
            bytes[#bytes + 1] = string.char(bits >> count & 0xff)
        end
    end
    return table.concat(bytes)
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

-- The plug-in's own state, as Ardour saved it in the given snapshot: its XML document.
local function savedPluginState(snapshot)
    local session = readFile(folder .. "/" .. snapshot .. ".ardour")
    local state
    if format == "VST3" then
        local chunk = session:match('<Processor id="%d+" name="Quobble v2".-<vst3 .-<chunk>(.-)</chunk>')
        state = decodeBase64(chunk or fail("no VST3 state in " .. snapshot))
    else
        local id, stateFolder =
            session:match('<Processor id="(%d+)" name="Quobble v2".-<lv2 [^>]-state%-dir="([^"]+)"')
        if not id then fail("no LV2 state in " .. snapshot) end
        local ttl = readFile(folder .. "/plugins/" .. id .. "/" .. stateFolder .. "/state.ttl")
        local text = ttl:match(':StateString> "([^"]+)"') or fail("no state string in the LV2 state")
        state = decodeJuceBase64(text)
    end
    return state:match("<Vandrell.-</Vandrell>")
        or fail("the plug-in's state in " .. snapshot .. " is not its XML: " .. state)
end

-- The parameter values in a plug-in state, by ID, as written.
local function stateValues(state)
    local values = {}
    for id, value in state:gmatch('<PARAM id="([^"]+)" value="([^"]+)"/>') do
        values[id] = value
    end
    return values
end

local function theTrack()
    local route = Session:route_by_name(track)
    if route:isnil() or route:to_track():isnil() then fail("the session has no track " .. track) end
    return route:to_track()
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

local function keyOf(setting)
    return format == "VST3" and setting.label or setting.id
end

-- The real range itself (LV2) or 0 to 1 (VST3).
local function checkRange(control, setting)
    local desc = control:desc()
    local normalised = desc.lower == 0 and desc.upper == 1
    local real = desc.lower == setting.lower and desc.upper == setting.upper
    if format == "VST3" and not normalised or format == "LV2" and not real then
        fail(setting.id .. " has the range " .. desc.lower .. " to " .. desc.upper .. " in " .. format)
    end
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

local function swingControl(controls)
    return controls.Swing or fail("no parameter Swing")
end

-- The Swing lane holds exactly its points and plays them back.
local function checkAutomation(control)
    if control:automation_state() ~= ARDOUR.AutoState.Play then
        fail("the Swing automation is in state " .. tostring(control:automation_state()) .. ", not Play")
    end
    local setting = settings[3]
    local seen = {}
    for event in control:alist():events():iter() do
        seen[#seen + 1] = { event.when:samples(), toReal(control, setting, event.value) }
    end
    local function describe(points)
        local text = {}
        for _, point in ipairs(points) do text[#text + 1] = point[1] .. ": " .. point[2] end
        return table.concat(text, ", ")
    end
    local same = #seen == #swingPoints
    for i, point in ipairs(swingPoints) do
        same = same and seen[i][1] == point[1] and seen[i][2] == point[2]
    end
    if not same then fail("the Swing automation is " .. describe(seen) .. ", not " .. describe(swingPoints)) end
    report("the Swing automation plays back " .. describe(seen))
end

-- Exports the session into export/fixture and writes the export's audio data to QUOBBLE_DATA.
local function export()
    os.execute('rm -rf "' .. folder .. '/export/fixture"')
    local exporter = Session:simple_export()
    exporter:set_name("fixture")
    exporter:set_folder(folder .. "/export/fixture")
    if not exporter:set_preset(exportPreset) then fail("Ardour does not know the export preset") end
    if not exporter:run_export() then fail("the export failed") end
    local path = io.popen('ls "' .. folder .. '/export/fixture/"*.wav 2> /dev/null'):read("a"):match("[^\n]+")
    if not path then fail("the export wrote no WAV file") end
    local wav = readFile(path)
    local fmt, offset, size = wavChunks(wav, path)
    if fmt.tag ~= 3 or fmt.bits ~= 32 or fmt.channels ~= 2 or fmt.rate ~= rate then
        fail(string.format("the export has format %d, %d bits, %d channels at %d Hz, not 32-bit float stereo at %d Hz",
            fmt.tag, fmt.bits, fmt.channels, fmt.rate, rate))
    end
    writeFile(dataPath, wav:sub(offset, offset + size - 1))
    report(string.format("exported %d frames", size // 8))
end

if step == "base" or step == "insert" or step == "check" then
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    -- Recording runs the dummy engine ten times faster than real time.
    if step == "base" and backend:set_driver("10x Speed") ~= 0 then fail("the dummy engine has no faster speed") end
end

-- Records silence on a new track for as long as the input; the take's files get it later. The
-- track is not held past the recording: Lua must let go of it before the session closes.
local function recordTake()
    local recorded = Session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                             ARDOUR.TrackMode.Normal, true, false):front()
    recorded:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    Session:maybe_enable_record(false)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    local waited = 0
    while Session:transport_sample() < seconds * rate do
        ARDOUR.LuaAPI.usleep(20000)
        waited = waited + 1
        if waited > 1500 then fail("the transport does not roll") end
    end
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    Session:disable_record(false, false)
    recorded:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    ARDOUR.LuaAPI.usleep(100000)
end

-- The plug-in on the track at the settings, with the Swing lane, saved.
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
    local swing = swingControl(controls)
    local list = swing:alist()
    for _, point in ipairs(swingPoints) do
        list:add(Temporal.timepos_t(point[1]), toControl(swing, settings[3], point[2]), false, true)
    end
    swing:set_automation_state(ARDOUR.AutoState.Play)
    -- Ardour hands values to an LV2 plug-in in its next processed blocks.
    ARDOUR.LuaAPI.usleep(1500000)
    Session:save_state("", false, false, false, false, false)
    checkAutomation(swing)
    local saved = savedPluginState(name)
    if saved:match('^<Vandrell [^>]-seed=') then fail("the plug-in saved a seed, so it is not 2.0.0: " .. saved) end
    report("the plug-in's state holds no seed")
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
        -- Ardour keeps VST3 values in its session; an LV2 plug-in's values live only in its own
        -- state (README, "What LV2 hosts show after a restore"), checked below.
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
    checkAutomation(swingControl(controls))
    -- Exported at once: what the LV2 plays depends on how long it ran before (README, "What LV2
    -- hosts show after a restore").
    export()
    ARDOUR.LuaAPI.usleep(500000)
    -- Saved again under another name, the loaded plug-in gives its state anew, seed included.
    Session:save_state("checked", false, false, false, false, false)
    local saved, checked = savedPluginState(name), savedPluginState("checked")
    local values = stateValues(checked)
    for _, setting in ipairs(settings) do
        local expected = string.format("%.1f", setting.value)
        if values[setting.id] ~= expected then
            fail("the loaded plug-in's state has " .. setting.id .. " " .. tostring(values[setting.id]) .. ", not " .. expected .. ": " .. checked)
        end
    end
    if format == "LV2" then
        for id, value in pairs(values) do
            local control = controls[id]
            if not known[id] and (not control or math.abs(tonumber(value) - control:desc().normal) > 1e-4) then
                fail("the loaded plug-in's state has " .. id .. " " .. value .. ", not its default: " .. checked)
            end
        end
    end
    if saved:match('^<Vandrell [^>]-seed=') then fail("the session holds a seed, so 2.0.0 did not save it: " .. saved) end
    local seed = checked:match('^<Vandrell [^>]-seed="(%d+)"') or fail("the loaded plug-in saved no seed: " .. checked)
    report("the loaded plug-in holds the values and the derived seed " .. seed)
end

if step == "base" then
    if not create_session(folder, name, rate) then fail("cannot create a session in " .. folder) end
    recordTake()
    Session:save_state("", false, false, false, false, false)
    collectgarbage()
    close_session()
    writeInput()
    os.execute('rm -rf "' .. folder .. '/peaks"')
elseif step == "insert" or step == "check" then
    if not load_session(folder, name) then fail("cannot load the session") end
    if step == "insert" then insert() else check() end
    -- Lua lets go of the session's objects before it closes.
    collectgarbage()
    close_session()
else
    fail("unknown step " .. tostring(step))
end
report(step .. " done")
quit()
