-- One step of the Ardour test, run by ardour-test.sh in its own ardour7-lua process (QUOBBLE_STEP):
--   make    a 48 kHz session with a stereo track holding a short test signal
--   insert  the plug-in on the track, two parameters set in real units, saved, exported
--   reload  the saved session: the parameters and the plug-in's state are back, the export is good
local step = os.getenv("QUOBBLE_STEP")
local folder = os.getenv("QUOBBLE_SESSION")
local format = os.getenv("QUOBBLE_FORMAT") -- "VST3" or "LV2"
local plugin = os.getenv("QUOBBLE_PLUGIN") -- the VST3 name or the LV2 URI
local exportPreset = os.getenv("QUOBBLE_EXPORT_PRESET")
local name = "quobble"
local rate = 48000

-- Real values, and the real range each parameter has.
local settings = {
    { label = "Swing", value = 62, lower = 25, upper = 75 },
    { label = "Divisions", value = 12, lower = 2, upper = 32 },
}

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

-- The offset and size of the data chunk of a 32-bit float WAV.
local function dataChunk(wav, path)
    if wav:sub(1, 4) ~= "RIFF" or wav:sub(9, 12) ~= "WAVE" then fail(path .. " is not a WAV file") end
    local at = 13
    while at + 8 <= #wav do
        local id, size = wav:sub(at, at + 3), string.unpack("<I4", wav, at + 4)
        if id == "fmt " and (string.unpack("<I2", wav, at + 8) ~= 3 or string.unpack("<I2", wav, at + 22) ~= 32) then
            fail(path .. " is not 32-bit float")
        end
        if id == "data" then return at + 8, size end
        at = at + 8 + size + size % 2
    end
    fail(path .. " has no audio data")
end

local function readFloats(path)
    local wav = readFile(path)
    local offset, size = dataChunk(wav, path)
    local samples = {}
    for i = 0, size // 4 - 1 do
        samples[i + 1] = string.unpack("<f", wav, offset + 4 * i)
    end
    return samples
end

local function takeFiles()
    local audio = folder .. "/interchange/" .. folder:match("([^/]+)$") .. "/audiofiles/"
    local left, right
    for entry in io.popen('ls "' .. audio .. '"'):lines() do
        if entry:match("%%L%.wav$") then left = audio .. entry end
        if entry:match("%%R%.wav$") then right = audio .. entry end
    end
    if not left or not right then fail("no recorded take in " .. audio) end
    return left, right
end

-- Plucked notes every sixteenth at 120 BPM, panned from side to side.
local function testSignal(index, channel)
    local t = (index - 1) / rate
    local note = math.floor(t / 0.125)
    local since = t - note * 0.125
    local pan = 0.5 + 0.4 * math.sin(note * 1.3)
    local gain = channel == 1 and 1 - pan or pan
    return 0.6 * gain * math.exp(-since * 20) * math.sin(2 * math.pi * (220 + 55 * (note % 5)) * since)
end

-- Replaces the recorded silence with the test signal, keeping each file's header and length.
local function writeTestSignal()
    for channel, path in ipairs({ takeFiles() }) do
        local wav = readFile(path)
        local offset, size = dataChunk(wav, path)
        local parts = { wav:sub(1, offset - 1) }
        for i = 1, size // 4 do
            parts[#parts + 1] = string.pack("<f", testSignal(i, channel))
        end
        parts[#parts + 1] = wav:sub(offset + size)
        local file = io.open(path, "wb")
        file:write(table.concat(parts))
        file:close()
    end
    os.execute('rm -rf "' .. folder .. '/peaks"')
end

-- The export against the test signal: as long, finite, not silent, and not the input.
local function checkExport()
    local exports = io.popen('ls "' .. folder .. '/export/"*.wav 2> /dev/null'):read("a")
    local path = exports:match("[^\n]+") or fail("the export wrote no WAV file")
    local output = readFloats(path)
    local left, right = takeFiles()
    local inputs = { readFloats(left), readFloats(right) }
    local frames = #inputs[1]
    if #output ~= 2 * frames then fail("the export has " .. #output .. " samples, not 2 x " .. frames) end
    local peak, difference, energy = 0, 0, 0
    for i = 1, frames do
        for channel = 1, 2 do
            local out, input = output[2 * (i - 1) + channel], inputs[channel][i]
            if out ~= out or math.abs(out) > 1e6 then fail("the export holds a sample that is not finite") end
            peak = math.max(peak, math.abs(out))
            difference = difference + (out - input) ^ 2
            energy = energy + input ^ 2
        end
    end
    if peak < 0.01 then fail("the export is silent (peak " .. peak .. ")") end
    if difference < 0.05 * energy then fail("the export is the input, unprocessed") end
    report(string.format("export peak %.3f, difference from the input %.0f %%", peak, 100 * math.sqrt(difference / energy)))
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

-- The state the plug-in gave Ardour at the last save of the given snapshot.
local function savedPluginState(snapshot)
    local session = readFile(folder .. "/" .. snapshot .. ".ardour")
    if format == "VST3" then
        return decodeBase64(session:match("<vst3 .-<chunk>(.-)</chunk>") or fail("no VST3 state in " .. snapshot))
    end
    local id, stateFolder = session:match('<Processor id="(%d+)" name="Quobble v2".-<lv2 [^>]-state%-dir="([^"]+)"')
    if not id then fail("no LV2 state in " .. snapshot) end
    local ttl = readFile(folder .. "/plugins/" .. id .. "/" .. stateFolder .. "/state.ttl")
    return decodeJuceBase64(ttl:match(':StateString> "([^"]+)"') or fail("no state string in the LV2 state"))
end

local function checkPluginState(snapshot)
    local state = savedPluginState(snapshot)
    for _, setting in ipairs(settings) do
        local expected = string.format('<PARAM id="%s" value="%.1f"/>', setting.label, setting.value)
        if not state:find(expected, 1, true) then
            fail("the plug-in's state in " .. snapshot .. " lacks " .. expected .. ": " .. state:match("<Vandrell.*") or state)
        end
    end
    report("the plug-in's own state in " .. snapshot .. " holds the values")
end

local function theTrack()
    for route in Session:get_routes():iter() do
        if route:to_track() and not route:to_track():isnil() then return route:to_track() end
    end
    fail("the session has no track")
end

local function controlsOf(processor)
    local controls = {}
    local automatable = processor:to_automatable()
    for p in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(p, false)
        if control and not control:isnil() then controls[control:desc().label] = control end
    end
    return controls
end

-- A real value in the control's units: the real range itself (LV2) or 0 to 1 (VST3).
local function controlRange(control, setting)
    local desc = control:desc()
    local normalised = desc.lower == 0 and desc.upper == 1
    local real = desc.lower == setting.lower and desc.upper == setting.upper
    if format == "VST3" and not normalised or format == "LV2" and not real then
        fail(setting.label .. " has the range " .. desc.lower .. " to " .. desc.upper .. " in " .. format)
    end
    return desc.lower, desc.upper
end

local function toControl(control, setting)
    local lower, upper = controlRange(control, setting)
    return lower + (setting.value - setting.lower) / (setting.upper - setting.lower) * (upper - lower)
end

local function toReal(control, setting)
    local lower, upper = controlRange(control, setting)
    return setting.lower + (control:get_value() - lower) / (upper - lower) * (setting.upper - setting.lower)
end

local function theProcessor(track)
    local processor = track:nth_plugin(0)
    if processor:isnil() then fail("no plug-in on the track") end
    return processor
end

local function saveAndClose()
    Session:save_state("", false, false, false, false, false)
    collectgarbage()
    close_session()
end

AudioEngine:set_backend("None (Dummy)", "", "")

if step == "make" then
    if not create_session(folder, name, rate) then fail("cannot create a session in " .. folder) end
    local track = Session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true, false):front()
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    Session:maybe_enable_record(false)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(2000000)
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    Session:disable_record(false, false)
    track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    ARDOUR.LuaAPI.usleep(100000)
    saveAndClose()
    writeTestSignal()
elseif step == "insert" then
    if not load_session(folder, name) then fail("cannot load the session") end
    local pluginType = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin, pluginType, "")
    if processor:isnil() then fail("Ardour does not find the " .. format .. " plug-in " .. plugin) end
    local track = theTrack()
    track:add_processor_by_index(processor, 0, nil, true)
    local controls = controlsOf(processor)
    for _, setting in ipairs(settings) do
        local control = controls[setting.label] or fail("no parameter " .. setting.label)
        control:set_value(toControl(control, setting), PBD.GroupControlDisposition.NoGroup)
    end
    -- Ardour hands values to an LV2 plug-in in its next processed blocks; a loaded machine needs time.
    ARDOUR.LuaAPI.usleep(1500000)
    -- Saved before the export, which is where Ardour itself crashes now and then.
    Session:save_state("", false, false, false, false, false)
    checkPluginState(name)
    local export = Session:simple_export()
    export:set_name(format)
    export:set_folder(folder .. "/export")
    if not export:set_preset(exportPreset) then fail("Ardour does not know the export preset") end
    if not export:run_export() then fail("the export failed") end
    collectgarbage()
    close_session()
elseif step == "reload" then
    checkExport()
    if not load_session(folder, name) then fail("cannot load the session") end
    local processor = theProcessor(theTrack())
    -- Ardour keeps VST3 parameter values in its session and shows them. An LV2 plug-in's values
    -- live only in its own state: Ardour 7.3 stores no value for an LV2 property control, and its
    -- control reads only what Ardour itself set, not the patch:Set messages the plug-in sends after
    -- its restore (README, "What LV2 hosts show after a restore"). So it is only reported here.
    if format == "LV2" then
        ARDOUR.LuaAPI.usleep(500000) -- Ardour runs the plug-in meanwhile
        local controls, seen = controlsOf(processor), {}
        for _, setting in ipairs(settings) do
            local control = controls[setting.label] or fail("no parameter " .. setting.label .. " after reloading")
            seen[#seen + 1] = string.format("%s %g (restored: %g)", setting.label, control:get_value(), setting.value)
        end
        report("Ardour's own LV2 controls after reloading: " .. table.concat(seen, ", "))
    end
    if format == "VST3" then
        local controls = controlsOf(processor)
        for _, setting in ipairs(settings) do
            local control = controls[setting.label] or fail("no parameter " .. setting.label .. " after reloading")
            local value = toReal(control, setting)
            if math.abs(value - setting.value) > 0.01 then
                fail(setting.label .. " is " .. value .. " after reloading, not " .. setting.value)
            end
        end
        report("Ardour shows the values after reloading")
    end
    -- Saved again under another name, the reloaded plug-in gives its state anew.
    Session:save_state("reloaded", false, false, false, false, false)
    checkPluginState("reloaded")
    collectgarbage()
    close_session()
else
    fail("unknown step " .. tostring(step))
end
report(step .. " done")
quit()
