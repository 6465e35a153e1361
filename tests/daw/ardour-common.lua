-- What the Ardour test scripts share, loaded by each with dofile (run-step.sh names this file in
-- QUOBBLE_DAW_COMMON): their reports, WAV files, test signal, exports and the dummy engine.
local daw = {}

-- Written at once: Ardour may crash on its way out and take buffered output with it.
function daw.report(message)
    io.stdout:write("ardour-test: " .. message .. "\n")
    io.stdout:flush()
end

function daw.fail(message)
    daw.report("FAILED: " .. message)
    os.exit(1)
end
local fail = daw.fail

function daw.readFile(path)
    local file = io.open(path, "rb")
    if not file then fail("cannot read " .. path) end
    local data = file:read("a")
    file:close()
    return data
end

function daw.writeFile(path, data)
    local file = io.open(path, "wb")
    if not file then fail("cannot write " .. path) end
    file:write(data)
    file:close()
end

-- The format fields and the offset and size of the data chunk of a WAV file.
function daw.wavChunks(wav, path)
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

-- The offset and size of the data chunk of a 32-bit float WAV.
local function floatData(wav, path)
    local fmt, offset, size = daw.wavChunks(wav, path)
    if fmt.tag ~= 3 or fmt.bits ~= 32 then fail(path .. " is not 32-bit float") end
    return offset, size
end

-- The samples of a 32-bit float WAV, interleaved.
function daw.readFloats(path)
    local wav = daw.readFile(path)
    local offset, size = floatData(wav, path)
    local samples = {}
    for i = 0, size // 4 - 1 do
        samples[i + 1] = string.unpack("<f", wav, offset + 4 * i)
    end
    return samples
end

-- The left and right files of the named track's recorded take in the session folder.
function daw.takeFiles(folder, track)
    local audio = folder .. "/interchange/" .. folder:match("([^/]+)$") .. "/audiofiles/"
    local left, right
    for entry in io.popen('ls "' .. audio .. '"'):lines() do
        if entry:find(track .. "-", 1, true) then
            if entry:match("%%L%.wav$") then left = audio .. entry end
            if entry:match("%%R%.wav$") then right = audio .. entry end
        end
    end
    if not left or not right then fail("no recorded take of " .. track .. " in " .. audio) end
    return left, right
end

-- Plucked notes every sixteenth at 120 BPM (t in seconds), panned from side to side. Voice 0 and
-- 1 play the same notes, with the pan a step apart; voice 2 plays others.
function daw.pluckedNotes(t, channel, voice)
    local note = math.floor(t / 0.125)
    local since = t - note * 0.125
    local pan = 0.5 + 0.4 * math.sin(note * 1.3 + voice)
    local gain = channel == 1 and 1 - pan or pan
    local pitch = voice == 2 and 330 + 40 * (note % 7) or 220 + 55 * (note % 5)
    return 0.4 * gain * math.exp(-since * 20) * math.sin(2 * math.pi * pitch * since)
end

-- Replaces the recorded silence of a take's files (left, right) with signal(frame, channel),
-- frames counted from 1, keeping each file's header and length.
function daw.writeTake(paths, signal)
    for channel, path in ipairs(paths) do
        local wav = daw.readFile(path)
        local offset, size = floatData(wav, path)
        local parts = { wav:sub(1, offset - 1) }
        for i = 1, size // 4 do
            parts[#parts + 1] = string.pack("<f", signal(i, channel))
        end
        parts[#parts + 1] = wav:sub(offset + size)
        daw.writeFile(path, table.concat(parts))
    end
end

function daw.decodeBase64(text)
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

function daw.theTrack(name)
    local route = Session:route_by_name(name)
    if route:isnil() or route:to_track():isnil() then fail("the session has no track " .. name) end
    return route:to_track()
end

-- The processor's automation controls by the label of their parameter.
function daw.controlsByLabel(processor)
    local controls = {}
    local automatable = processor:to_automatable()
    for p in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(p, false)
        if control and not control:isnil() then controls[control:desc().label] = control end
    end
    return controls
end

-- The control's range, which must be the setting's real range (LV2) or 0 to 1 (VST3).
function daw.controlRange(control, setting, format)
    local desc = control:desc()
    local normalised = desc.lower == 0 and desc.upper == 1
    local real = desc.lower == setting.lower and desc.upper == setting.upper
    if format == "VST3" and not normalised or format == "LV2" and not real then
        fail((setting.label or setting.id) .. " has the range " .. desc.lower .. " to " .. desc.upper .. " in " .. format)
    end
    return desc.lower, desc.upper
end

-- A real value of the setting in the control's units.
function daw.toControl(control, setting, format, value)
    local lower, upper = daw.controlRange(control, setting, format)
    return lower + (value - setting.lower) / (setting.upper - setting.lower) * (upper - lower)
end

-- The WAV file an export wrote into the folder.
function daw.exportedWav(path)
    local found = io.popen('ls "' .. path .. '/"*.wav 2> /dev/null'):read("a")
    return found:match("[^\n]+") or fail("the export into " .. path .. " wrote no WAV file")
end

-- Exports the session, or the part from the given sample to its end, into the folder (emptied
-- first) with the export preset; returns the WAV file it wrote.
function daw.export(path, label, preset, from)
    os.execute('rm -rf "' .. path .. '"')
    local exporter = Session:simple_export()
    exporter:set_name(label)
    exporter:set_folder(path)
    if not exporter:set_preset(preset) then fail("Ardour does not know the export preset") end
    if from then exporter:set_range(from, Session:current_end_sample()) end
    if not exporter:run_export() then fail("the " .. label .. " export failed") end
    return daw.exportedWav(path)
end

-- Ardour's dummy engine; recording runs it ten times faster than real time.
function daw.useDummyEngine(fast)
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if fast and backend:set_driver("10x Speed") ~= 0 then fail("the dummy engine has no faster speed") end
    return backend
end

-- Records on the tracks (a Lua list) until the transport passes the given sample, looking every
-- `poll` microseconds (a tenth of a second if not given) and calling whileRolling each time, if
-- given; a transport that has not got there after 30 seconds fails.
function daw.record(tracks, untilSample, whileRolling, poll)
    poll = poll or 100000
    for _, track in ipairs(tracks) do
        track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    end
    Session:maybe_enable_record(false)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    local waited = 0
    while Session:transport_sample() < untilSample do
        if whileRolling then whileRolling() end
        ARDOUR.LuaAPI.usleep(poll)
        waited = waited + poll
        if waited > 30000000 then fail("the transport does not roll") end
    end
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    Session:disable_record(false, false)
    for _, track in ipairs(tracks) do
        track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    end
    ARDOUR.LuaAPI.usleep(100000)
end

return daw
