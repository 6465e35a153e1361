-- One step of the Ardour test of notes, run by ardour-test.sh --notes in its own ardour7-lua process
-- (QUOBBLE_STEP):
--   make     a 48 kHz session at 120 BPM in 4/4 with a stereo audio track holding eight bars of a
--            test signal and a MIDI track holding a MIDI region as long
--   insert   the plug-in on the audio track, saved, exported with no MIDI routed to it
--            (exports/plain, beside the session folder)
--   route    the MIDI track's output routed to the plug-in's MIDI input through a side chain of the
--            plug-in's insert, the region's notes replaced by a few keys of the gestures, saved,
--            exported twice (exports/notes, exports/twice)
--   without  the saved session exported with the MIDI track muted (exports/muted), then unmuted with
--            the region's notes removed (exports/removed)
--   reload   the saved session: the notes and the routing are back; exported (exports/reloaded)
--   compare  the exports with notes are one another, bit for bit; those without notes are the
--            plain one, bit for bit; the notes change the export within two sixteenths of the
--            first one, not before
local step = os.getenv("QUOBBLE_STEP")
local folder = os.getenv("QUOBBLE_SESSION")
local format = os.getenv("QUOBBLE_FORMAT") -- "VST3" or "LV2"
local plugin = os.getenv("QUOBBLE_PLUGIN") -- the VST3 name or the LV2 URI
local exportPreset = os.getenv("QUOBBLE_EXPORT_PRESET")
-- Beside the session folder, which each step starts from a copy of.
local exports = folder:match("^(.*)/[^/]+$") .. "/exports/"
local name = "quobble"
local rate = 48000
local beat = rate / 2 -- samples in a quarter note at 120 BPM
local bar = 4 * beat
local bars = 8
local audioTrack, midiTrack = "Audio 1", "MIDI 1"

-- Real values and ranges. Without notes, half the sub-steps of a grid of quarter notes fire.
local settings = {
    { label = "Probability", value = 50, lower = 0, upper = 100 },
    { label = "Rate D", value = 4, lower = 1, upper = 32 },
}

-- The keys played, at the default base note 36: a roll of sixteenths, Hold alone, then Hold with a
-- roll of eighths on top. Positions and lengths in beats from the region's start.
local notes = {
    { note = 40, velocity = 127, at = 5, length = 2 }, -- Roll 1/16
    { note = 36, velocity = 100, at = 12, length = 4 }, -- Hold
    { note = 36, velocity = 127, at = 20, length = 4 }, -- Hold...
    { note = 38, velocity = 110, at = 21, length = 2 }, -- ...with Roll 1/8
}
local firstNote = notes[1].at * beat

local daw = dofile(os.getenv("QUOBBLE_DAW_COMMON"))
local report, fail, readFloats, theTrack = daw.report, daw.fail, daw.readFloats, daw.theTrack

-- The left and right files of the audio track's recorded take.
local function takeFiles()
    return daw.takeFiles(folder, audioTrack)
end

-- Replaces the recorded silence with plucked notes every sixteenth, panned from side to side.
local function writeTestSignal()
    daw.writeTake({ takeFiles() }, function(i, channel) return daw.pluckedNotes((i - 1) / rate, channel, 0) end)
end

local function exportFile(label)
    return daw.exportedWav(exports .. label)
end

local function export(label)
    daw.export(exports .. label, label, exportPreset)
    report("exported " .. label)
end

local function save()
    Session:save_state("", false, false, false, false, false)
end

local function theInsert()
    local processor = theTrack(audioTrack):nth_plugin(0)
    if processor:isnil() or processor:to_plugininsert():isnil() then fail("no plug-in on " .. audioTrack) end
    return processor, processor:to_plugininsert()
end

-- The MIDI track's one region, and the model of its notes.
local function theRegion()
    local regions = {}
    for region in theTrack(midiTrack):playlist():region_list():iter() do regions[#regions + 1] = region end
    if #regions ~= 1 then fail(midiTrack .. " holds " .. #regions .. " regions, not one") end
    local region = regions[1]:to_midiregion()
    if region:isnil() then fail(midiTrack .. "'s region is not a MIDI region") end
    return region, region:midi_source(0):model()
end

-- Replaces every note of the model by the given ones (none: removes them all).
local function setNotes(model, wanted)
    local command = model:new_note_diff_command("notes")
    for note in ARDOUR.LuaAPI.note_list(model):iter() do command:remove(note) end
    for _, n in ipairs(wanted) do
        command:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(n.at, 0), Temporal.Beats(n.length, 0), n.note, n.velocity))
    end
    model:apply_command(Session, command)
end

local function describe(note, velocity, at, length)
    return string.format("%d (velocity %d) at beat %s for %s", note, velocity, at:str(), length:str())
end

-- The model holds exactly the wanted notes.
local function checkNotes(model)
    local wanted = {}
    for _, n in ipairs(notes) do
        wanted[#wanted + 1] = describe(n.note, n.velocity, Temporal.Beats(n.at, 0), Temporal.Beats(n.length, 0))
    end
    table.sort(wanted)
    local got = {}
    for note in ARDOUR.LuaAPI.note_list(model):iter() do
        got[#got + 1] = describe(note:note(), note:velocity(), note:time(), note:length())
    end
    table.sort(got)
    if table.concat(got, "; ") ~= table.concat(wanted, "; ") then
        fail(midiTrack .. "'s region holds " .. table.concat(got, "; ") .. ", not " .. table.concat(wanted, "; "))
    end
    report(midiTrack .. "'s region holds " .. #got .. " notes")
end

local controlsOf = daw.controlsByLabel

-- The setting's value in the control's units: the real range itself (LV2) or 0 to 1 (VST3).
local function toControl(control, setting)
    return daw.toControl(control, setting, format, setting.value)
end

-- The plug-in's MIDI input is fed by its insert's side chain, which the MIDI track's output feeds.
local function checkRouting(insert)
    local sidechain = insert:sidechain_input()
    if sidechain:isnil() then fail("the plug-in's insert has no side chain") end
    local ports = sidechain:n_ports()
    if ports:n_audio() ~= 0 or ports:n_midi() ~= 1 then
        fail("the side chain has " .. ports:n_audio() .. " audio and " .. ports:n_midi() .. " MIDI inputs, not one MIDI input")
    end
    local output = theTrack(midiTrack):output():midi(0)
    if not output:connected_to(sidechain:midi(0):name()) then fail(midiTrack .. "'s output does not feed the side chain") end
    if insert:input_map(0):get(ARDOUR.DataType("midi"), 0) ~= 0 then fail("the plug-in's MIDI input is not mapped to the side chain") end
    report(midiTrack .. " feeds the plug-in's MIDI input")
end

-- The largest difference between two interleaved exports and the first frame that differs at all.
local function compare(first, second)
    if #first ~= #second then fail("the exports are " .. #first .. " and " .. #second .. " samples long") end
    local largest, firstDifferent = 0, nil
    for i = 1, #first do
        local difference = math.abs(first[i] - second[i])
        if difference > 0 and not firstDifferent then firstDifferent = (i - 1) // 2 end
        largest = math.max(largest, difference)
    end
    return largest, firstDifferent
end

if step ~= "compare" then
    daw.useDummyEngine(step == "make")
end

-- Records silence on the audio track and, on the MIDI track, one note played on Ardour's virtual
-- keyboard (Ardour keeps no MIDI take without an event), for as long as the test signal.
local function recordTakes()
    local audio = Session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true, false):front()
    local midi = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                        false, ARDOUR.PluginInfo(), nil, nil, 1, "MIDI", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true, false):front()
    if audio:name() ~= audioTrack or midi:name() ~= midiTrack then fail("the tracks are " .. audio:name() .. " and " .. midi:name()) end
    local keyboard = AudioEngine:get_port_by_name("x-virtual-keyboard")
    if keyboard:isnil() or keyboard:to_asyncmidiport():isnil() then fail("Ardour has no virtual keyboard port") end
    if midi:input():nth(0):connect(keyboard:name()) ~= 0 then fail("cannot connect the virtual keyboard to " .. midiTrack) end
    local parser = ARDOUR.RawMidiParser()
    local function play(bytes)
        for _, byte in ipairs(bytes) do
            if parser:process_byte(byte) then
                keyboard:to_asyncmidiport():write(parser:midi_buffer(), parser:buffer_size(), 0)
            end
        end
    end
    local played = false
    daw.record({ audio, midi }, bars * bar + rate // 2, function()
        if not played and Session:actively_recording() and Session:transport_sample() > bar then
            play({ 0x90, 60, 100 })
            ARDOUR.LuaAPI.usleep(20000)
            play({ 0x80, 60, 0 })
            played = true
        end
    end)
    midi:input():disconnect_all(nil)
end

-- The steps that open the session. What each holds of Ardour stays in its own locals, gone when it
-- returns: Ardour frees a track that Lua still holds only when Lua ends, after the closed session
-- it reads from is gone (memcheck sees it), so they are collected before the session closes.
local sessionSteps = {}

function sessionSteps.make()
    if not create_session(folder, name, rate) then fail("cannot create a session in " .. folder) end
    recordTakes()
    local region = theRegion()
    if region:position():samples() ~= 0 or region:length():samples() < bars * bar then
        fail(midiTrack .. "'s region is at " .. region:position():samples() .. ", " .. region:length():samples() .. " samples long")
    end
    save()
end

function sessionSteps.insert()
    if not load_session(folder, name) then fail("cannot load the session") end
    local pluginType = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin, pluginType, "")
    if processor:isnil() then fail("Ardour does not find the " .. format .. " plug-in " .. plugin) end
    local audio = theTrack(audioTrack)
    if audio:add_processor_by_index(processor, 0, nil, true) ~= 0 then fail("cannot add the plug-in to " .. audioTrack) end
    local controls = controlsOf(processor)
    for _, setting in ipairs(settings) do
        local control = controls[setting.label] or fail("no parameter " .. setting.label)
        control:set_value(toControl(control, setting), PBD.GroupControlDisposition.NoGroup)
    end
    -- Ardour hands values to an LV2 plug-in in its next processed blocks; a loaded machine needs time.
    ARDOUR.LuaAPI.usleep(1500000)
    -- Saved before each export, which is where Ardour itself crashes now and then.
    save()
    export("plain")
end

function sessionSteps.route()
    if not load_session(folder, name) then fail("cannot load the session") end
    local audio = theTrack(audioTrack)
    local processor, insert = theInsert()
    -- Ardour gives an insert on an audio track MIDI through a side chain: its input gets a MIDI port
    -- (and loses the audio port it starts with), which the plug-in's MIDI input is mapped to.
    if not audio:add_sidechain(processor) then fail("cannot add a side chain to the plug-in's insert") end
    local sidechain = insert:sidechain_input()
    if sidechain:add_port("", nil, ARDOUR.DataType("midi")) ~= 0 then fail("cannot add a MIDI input to the side chain") end
    while sidechain:n_ports():n_audio() > 0 do
        if sidechain:remove_port(sidechain:audio(0), nil) ~= 0 then fail("cannot remove the side chain's audio input") end
    end
    if theTrack(midiTrack):output():midi(0):connect(sidechain:midi(0):name()) ~= 0 then
        fail("cannot connect " .. midiTrack .. "'s output to the side chain")
    end
    local map = ARDOUR.ChanMapping()
    map:set(ARDOUR.DataType("audio"), 0, 0)
    map:set(ARDOUR.DataType("audio"), 1, 1)
    map:set(ARDOUR.DataType("midi"), 0, 0)
    insert:set_input_map(0, map)
    checkRouting(insert)
    local _, model = theRegion()
    setNotes(model, notes)
    checkNotes(model)
    save()
    export("notes")
    export("twice")
end

function sessionSteps.without()
    if not load_session(folder, name) then fail("cannot load the session") end
    local midi = theTrack(midiTrack)
    midi:mute_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    export("muted")
    midi:mute_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    local _, model = theRegion()
    setNotes(model, {})
    export("removed")
    -- Not saved: the saved session keeps its notes and its MIDI track playing.
end

function sessionSteps.reload()
    if not load_session(folder, name) then fail("cannot load the session") end
    local _, insert = theInsert()
    checkRouting(insert)
    local _, model = theRegion()
    checkNotes(model)
    if theTrack(midiTrack):mute_control():get_value() ~= 0 then fail(midiTrack .. " is muted") end
    export("reloaded")
end

if sessionSteps[step] then
    sessionSteps[step]()
    collectgarbage()
    close_session()
    if step == "make" then
        writeTestSignal()
        os.execute('rm -rf "' .. folder .. '/peaks"')
    end
elseif step == "compare" then
    local failed = false
    local function check(ok, message)
        report((ok and "" or "FAILED: ") .. message)
        failed = failed or not ok
    end
    local withNotes = readFloats(exportFile("notes"))
    for _, label in ipairs({ "twice", "reloaded" }) do
        local largest, first = compare(withNotes, readFloats(exportFile(label)))
        check(not first, first and string.format("the %s export differs from the first from %.4f s on, by up to %g",
            label, first / rate, largest) or "the " .. label .. " export is the first, bit for bit")
    end
    -- The plug-in with no MIDI routed to it processes the audio.
    local plain = readFloats(exportFile("plain"))
    local left, right = takeFiles()
    local input = { readFloats(left), readFloats(right) }
    if #plain ~= 2 * #input[1] then fail("the plain export has " .. #plain .. " samples, not 2 x " .. #input[1]) end
    local peak, difference, energy = 0, 0, 0
    for i, out in ipairs(plain) do
        local dry = input[2 - i % 2][(i + 1) // 2]
        if out ~= out or math.abs(out) > 1e6 then fail("the plain export holds a sample that is not finite") end
        peak = math.max(peak, math.abs(out))
        difference = difference + (out - dry) ^ 2
        energy = energy + dry ^ 2
    end
    check(peak >= 0.01 and difference >= 0.05 * energy, string.format(
        "the plain export: peak %.3f, difference from the input %.0f %%", peak, 100 * math.sqrt(difference / energy)))
    -- Muted or without notes, the plug-in plays what it plays with no MIDI.
    for _, label in ipairs({ "muted", "removed" }) do
        local largest, first = compare(plain, readFloats(exportFile(label)))
        check(not first, first and string.format("the %s export differs from the plain one from %.4f s on, by up to %g",
            label, first / rate, largest) or "the " .. label .. " export is the plain one, bit for bit")
    end
    -- The notes reach the plug-in, on time: the first, a roll of sixteenths on a quarter note, fires
    -- a sub-step every sixteenth from there. Its first may sound as the plain export's own sub-step
    -- on that quarter; its second starts where the grid of quarters has none. So the export changes
    -- within two sixteenths of the note, and not before it.
    local largest, first = compare(plain, withNotes)
    local sixteenth = beat // 4
    check(first and first >= firstNote and first < firstNote + 2 * sixteenth and largest > 1e-3,
        first and string.format("the notes change the export from frame %d on (the first is at frame %d, a sixteenth %d frames), by up to %g",
            first, firstNote, sixteenth, largest) or "the notes change nothing in the export")
    if failed then os.exit(1) end
else
    fail("unknown step " .. tostring(step))
end
report(step .. " done")
quit()
