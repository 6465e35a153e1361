-- One step of the Ardour test, run by ardour-test.sh in its own ardour7-lua process (QUOBBLE_STEP):
--   make     a 48 kHz session at 120 BPM in 4/4 with two stereo tracks, each holding eight bars of
--            a test signal of its own
--   insert   the plug-in on each track at settings of its own, saved, exported (export/plain); then
--            an automation lane on one parameter, in Play, saved, exported (export/full)
--   reload   the saved session: the parameters, the lane, the plug-in's state and its seed are
--            back, and Ardour's controls read the values; the first export is good, and the
--            session is exported again (export/again) and, after five seconds, once more
--            (export/waited)
--   later    the saved session exported from bar 3 to the end (export/later)
--   compare  the second and third exports are the first, bit for bit; the later one is the first
--            from bar 4 on; the lane plays from its point: the first export is the plain one,
--            bit for bit, until the lane moves, and differs soon after
-- VST3 and LV2 are held to the same checks. Through VST3 the plug-in's state (its own document, in
-- the session file) holds the values; through LV2, Ardour saves the values of the ports in the
-- session and the plug-in's state folder holds the seed.
-- Ardour runs its processing on two threads, so the two instances may run at the same time.
local step = os.getenv("QUOBBLE_STEP")
local folder = os.getenv("QUOBBLE_SESSION")
local format = os.getenv("QUOBBLE_FORMAT") -- "VST3" or "LV2"
local plugin = os.getenv("QUOBBLE_PLUGIN") -- the VST3 name or the LV2 URI
local exportPreset = os.getenv("QUOBBLE_EXPORT_PRESET")
local name = "quobble"
local rate = 48000
local bar = 4 * rate / 2 -- samples in a bar of four quarter notes at 120 BPM
local bars = 8

-- Real values, and the real range each parameter has, per track. A Probability of 50 % makes the
-- plug-in's random draws decide what each track plays.
local settings = {
    ["Audio 1"] = {
        { id = "Probability", label = "Probability", value = 50, lower = 0, upper = 100 },
        { id = "Swing", label = "Swing", value = 62, lower = 25, upper = 75 },
        { id = "Divisions", label = "Divisions", value = 12, lower = 2, upper = 32 },
    },
    ["Audio 2"] = {
        { id = "Probability", label = "Probability", value = 50, lower = 0, upper = 100 },
        { id = "Divisions", label = "Divisions", value = 6, lower = 2, upper = 32 },
        { id = "Stereo", label = "Stereo", value = 1, lower = 0, upper = 1 },
        { id = "Scatter", label = "Scatter", value = 40, lower = 0, upper = 100 },
    },
}
local trackNames = { "Audio 1", "Audio 2" }

-- An automation lane in Play on Audio 1's Probability: it holds the value set for the first bar,
-- rises to 100 % over the next beat and holds that, so that every sub-step fires from then on. Each
-- point's value is exact in binary, also normalised; the export from bar 3 finds the lane settled.
-- (Probability has no glide of its own, which would reach its new value only nearly.)
local lane = {
    track = "Audio 1",
    setting = settings["Audio 1"][1],
    points = { { 0, 50 }, { bar, 50 }, { bar + bar // 4, 100 } },
}
-- Ardour's dummy engine processes blocks of this many frames, also when it exports.
local block = 1024

local daw = dofile(os.getenv("QUOBBLE_DAW_COMMON"))
local report, fail, readFloats = daw.report, daw.fail, daw.readFloats

local function takeFiles(track)
    return daw.takeFiles(folder, track)
end

-- Plucked notes every sixteenth at 120 BPM, panned from side to side; each track plays its own.
local function writeTestSignal(track, index)
    daw.writeTake({ takeFiles(track) }, function(i, channel) return daw.pluckedNotes((i - 1) / rate, channel, index) end)
end

local function exportFile(label)
    return daw.exportedWav(folder .. "/export/" .. label)
end

-- The first export against the test signals: as long, finite, not silent, and not their sum.
local function checkExport(label)
    local output = readFloats(exportFile(label))
    local inputs = {}
    for _, track in ipairs(trackNames) do
        local left, right = takeFiles(track)
        inputs[#inputs + 1] = { readFloats(left), readFloats(right) }
    end
    local frames = #inputs[1][1]
    if frames < bars * bar then fail("the takes are " .. frames .. " samples long, less than " .. bars .. " bars") end
    if #output ~= 2 * frames then fail("the export has " .. #output .. " samples, not 2 x " .. frames) end
    local peak, difference, energy = 0, 0, 0
    for i = 1, frames do
        for channel = 1, 2 do
            local out, input = output[2 * (i - 1) + channel], inputs[1][channel][i] + inputs[2][channel][i]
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

-- The part of a session file that describes the named route: from its tag to the next route's.
local function routeXml(session, track)
    local starts = {}
    local at = session:find("<Route ", 1, true)
    while at do
        starts[#starts + 1] = at
        at = session:find("<Route ", at + 1, true)
    end
    for i, start in ipairs(starts) do
        local part = session:sub(start, (starts[i + 1] or #session + 1) - 1)
        if part:match('^<Route [^>]-%sname="([^"]*)"') == track then return part end
    end
    fail("no route " .. track .. " in the session")
end

-- What the track's plug-in gave Ardour at the last save of the given snapshot: its parameter values
-- by ID, its seed, and a description for messages. Through VST3, the plug-in's own document in the
-- session file holds both. Through LV2, Ardour keeps the ports' values in the session file and the
-- plug-in's state folder the seed; a new session's state holds neither a 2.1 state string nor
-- values that are not on the ports.
local function savedPluginState(snapshot, track)
    local route = routeXml(daw.readFile(folder .. "/" .. snapshot .. ".ardour"), track)
    local values = {}
    if format == "VST3" then
        local state = daw.decodeBase64(route:match("<vst3 .-<chunk>(.-)</chunk>") or fail("no VST3 state of " .. track .. " in " .. snapshot))
        local document = state:match("<Vandrell.*") or state
        for id, value in document:gmatch('<PARAM id="([^"]+)" value="([^"]+)"/>') do
            values[id] = tonumber(value)
        end
        local seed = document:match('^<Vandrell [^>]-seed="(%d+)"')
        return values, seed, document
    end
    local id, lv2 = route:match('<Processor id="(%d+)" name="Quobble v2".-(<lv2 .-</lv2>)')
    if not id then fail("no LV2 plug-in on " .. track .. " in " .. snapshot) end
    for symbol, value in lv2:gmatch('<Port symbol="([^"]+)" value="([^"]+)"/>') do
        values[symbol] = tonumber(value)
    end
    local stateFolder = lv2:match('^<lv2 [^>]-state%-dir="([^"]+)"') or fail("no LV2 state folder of " .. track .. " in " .. snapshot)
    local ttl = daw.readFile(folder .. "/plugins/" .. id .. "/" .. stateFolder .. "/state.ttl")
    for _, other in ipairs({ ":StateString>", "#valuesNotOnPorts>" }) do
        if ttl:find(other, 1, true) then fail(track .. "'s plug-in state in " .. snapshot .. " holds " .. other .. ": " .. ttl) end
    end
    local seed = ttl:match('#seed> "(%d+)"')
    return values, seed, lv2 .. "\n" .. ttl
end

-- Checks the values the plug-in gave Ardour to save; returns the seeds, by track.
local function checkPluginStates(snapshot)
    local seeds = {}
    for _, track in ipairs(trackNames) do
        local values, seed, saved = savedPluginState(snapshot, track)
        for _, setting in ipairs(settings[track]) do
            if values[setting.id] ~= setting.value then
                fail(string.format("%s's plug-in in %s saved %s %s, not %g: %s", track, snapshot, setting.id,
                    tostring(values[setting.id]), setting.value, saved))
            end
        end
        seeds[track] = seed or fail(track .. "'s plug-in saved no seed: " .. saved)
    end
    report("the plug-ins' saved states in " .. snapshot .. " hold the values and the seeds "
        .. seeds[trackNames[1]] .. ", " .. seeds[trackNames[2]])
    return seeds
end

local theTrack, controlsOf = daw.theTrack, daw.controlsByLabel

local function controlRange(control, setting)
    return daw.controlRange(control, setting, format)
end

-- The setting's value (or the given one) in the control's units.
local function toControl(control, setting, value)
    return daw.toControl(control, setting, format, value or setting.value)
end

-- The control's value (or the given one, in its units) as a real value.
local function toReal(control, setting, value)
    local lower, upper = controlRange(control, setting)
    return setting.lower + ((value or control:get_value()) - lower) / (upper - lower) * (setting.upper - setting.lower)
end

local function describePoints(points)
    local text = {}
    for _, point in ipairs(points) do text[#text + 1] = point[1] .. ": " .. point[2] end
    return table.concat(text, ", ")
end

-- The lane's control holds exactly its points and plays them back.
local function checkLane(control)
    if control:automation_state() ~= ARDOUR.AutoState.Play then
        fail("the " .. lane.setting.label .. " automation is in state " .. tostring(control:automation_state()) .. ", not Play")
    end
    local seen = {}
    for event in control:alist():events():iter() do
        seen[#seen + 1] = { event.when:samples(), toReal(control, lane.setting, event.value) }
    end
    local same = #seen == #lane.points
    for i, point in ipairs(lane.points) do
        same = same and seen[i][1] == point[1] and seen[i][2] == point[2]
    end
    if not same then
        fail("the " .. lane.setting.label .. " automation is " .. describePoints(seen) .. ", not " .. describePoints(lane.points))
    end
    report(lane.track .. "'s " .. lane.setting.label .. " automation plays back " .. describePoints(seen))
end

local function theProcessor(track)
    local processor = theTrack(track):nth_plugin(0)
    if processor:isnil() then fail("no plug-in on " .. track) end
    return processor
end

-- The tempo and meter the bar positions rely on.
local function checkTempo()
    local map = Temporal.TempoMap.read()
    local tempo = map:tempo_at(Temporal.timepos_t(0))
    local meter = map:meter_at(Temporal.timepos_t(0))
    if tempo:note_types_per_minute() ~= 120 or tempo:note_type() ~= 4 or meter:divisions_per_bar() ~= 4 then
        fail("the session does not play 120 quarter notes a minute in 4/4")
    end
end

-- Ardour's process threads are named RT-main and RT-1, RT-2...
local function processThreads()
    local pid = daw.readFile("/proc/self/stat"):match("^(%d+)")
    local count = 0
    for task in io.popen("ls /proc/" .. pid .. "/task"):lines() do
        local comm = io.open("/proc/" .. pid .. "/task/" .. task .. "/comm")
        if comm then
            if comm:read("l"):match("^RT%-") then count = count + 1 end
            comm:close()
        end
    end
    return count
end

-- Exports the session, or the part from the given sample to its end, into export/LABEL.
local function export(label, from)
    report("exporting on " .. processThreads() .. " process threads")
    daw.export(folder .. "/export/" .. label, label, exportPreset, from)
end

local function saveAndClose()
    Session:save_state("", false, false, false, false, false)
    collectgarbage()
    close_session()
end

-- The largest difference between two interleaved exports, over the frames of the first from the
-- given one on (counted from 0), the second shifted by the given number of frames; and the first
-- frame that differs at all.
local function compare(first, second, from, shift)
    local largest, firstDifferent = 0, nil
    for frame = from, #first // 2 - 1 do
        for channel = 1, 2 do
            local a, b = first[2 * frame + channel], second[2 * (frame - shift) + channel]
            if b == nil then fail("the exports do not line up") end
            local difference = math.abs(a - b)
            if difference > 0 and not firstDifferent then firstDifferent = frame end
            largest = math.max(largest, difference)
        end
    end
    return largest, firstDifferent
end

-- Ardour splits its processing across two threads (it uses one on a machine with two cores by
-- default), so the two tracks' plug-ins may run at the same time.
if step ~= "compare" then
    ARDOUR.config():set_processor_usage(2)
    local backend = daw.useDummyEngine(step == "make")
    if backend:buffer_size() ~= block then fail("the dummy engine runs blocks of " .. backend:buffer_size() .. " frames, not " .. block) end
end

-- Records silence on every track for as long as the test signal; the takes' files get it later.
local function recordTakes()
    local tracks = {}
    for track in Session:new_audio_track(2, 2, nil, #trackNames, "Audio", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false):iter() do
        tracks[#tracks + 1] = track
    end
    daw.record(tracks, bars * bar + rate // 2)
end

if step == "make" then
    if not create_session(folder, name, rate) then fail("cannot create a session in " .. folder) end
    checkTempo()
    recordTakes()
    saveAndClose()
    for index, track in ipairs(trackNames) do
        writeTestSignal(track, index)
    end
    os.execute('rm -rf "' .. folder .. '/peaks"')
elseif step == "insert" then
    if not load_session(folder, name) then fail("cannot load the session") end
    local pluginType = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    for _, track in ipairs(trackNames) do
        local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin, pluginType, "")
        if processor:isnil() then fail("Ardour does not find the " .. format .. " plug-in " .. plugin) end
        theTrack(track):add_processor_by_index(processor, 0, nil, true)
        local controls = controlsOf(processor)
        for _, setting in ipairs(settings[track]) do
            local control = controls[setting.label] or fail("no parameter " .. setting.label)
            control:set_value(toControl(control, setting), PBD.GroupControlDisposition.NoGroup)
        end
    end
    -- Ardour hands values to an LV2 plug-in in its next processed blocks; a loaded machine needs time.
    ARDOUR.LuaAPI.usleep(1500000)
    -- Saved before each export, which is where Ardour itself crashes now and then.
    Session:save_state("", false, false, false, false, false)
    local seeds = checkPluginStates(name)
    if seeds[trackNames[1]] == seeds[trackNames[2]] then fail("the two instances have the same seed") end
    export("plain")
    local control = controlsOf(theProcessor(lane.track))[lane.setting.label] or fail("no parameter " .. lane.setting.label)
    local list = control:alist()
    for _, point in ipairs(lane.points) do
        list:add(Temporal.timepos_t(point[1]), toControl(control, lane.setting, point[2]), false, true)
    end
    control:set_automation_state(ARDOUR.AutoState.Play)
    Session:save_state("", false, false, false, false, false)
    checkLane(control)
    export("full")
    collectgarbage()
    close_session()
elseif step == "reload" then
    checkExport("full")
    if not load_session(folder, name) then fail("cannot load the session") end
    -- Ardour keeps the values of the VST3's parameters and of the LV2's ports in its session, and
    -- its controls read them.
    for _, track in ipairs(trackNames) do
        local controls = controlsOf(theProcessor(track))
        for _, setting in ipairs(settings[track]) do
            local control = controls[setting.label] or fail("no parameter " .. setting.label .. " after reloading")
            local value = toReal(control, setting)
            if math.abs(value - setting.value) > 0.01 then
                fail(track .. "'s " .. setting.label .. " is " .. value .. " after reloading, not " .. setting.value)
            end
        end
        report("Ardour shows " .. track .. "'s values after reloading")
    end
    checkLane(controlsOf(theProcessor(lane.track))[lane.setting.label] or fail("no parameter " .. lane.setting.label .. " after reloading"))
    -- Saved again under another name, the reloaded plug-ins give their states anew, seeds included.
    Session:save_state("reloaded", false, false, false, false, false)
    local before, after = checkPluginStates(name), checkPluginStates("reloaded")
    for _, track in ipairs(trackNames) do
        if before[track] ~= after[track] then fail(track .. "'s seed is " .. after[track] .. " after reloading, not " .. before[track]) end
    end
    export("again")
    -- What the plug-ins play must not depend on how long they ran before the export.
    ARDOUR.LuaAPI.usleep(5000000)
    export("waited")
    collectgarbage()
    close_session()
elseif step == "later" then
    if not load_session(folder, name) then fail("cannot load the session") end
    checkTempo()
    export("later", 2 * bar)
    collectgarbage()
    close_session()
elseif step == "compare" then
    local failed = false
    local function check(ok, message)
        report((ok and "" or "FAILED: ") .. message)
        failed = failed or not ok
    end
    -- The reloaded session plays the same: same settings, same seeds, same song positions, also
    -- after waiting.
    local full = readFloats(exportFile("full"))
    for _, label in ipairs({ "again", "waited" }) do
        local other = readFloats(exportFile(label))
        if #other ~= #full then fail("the " .. label .. " export has " .. #other .. " samples, the first " .. #full) end
        local largest, first = compare(full, other, 0, 0)
        check(not first, first and string.format("the %s export differs from the first from %.4f s on, by up to %g",
            label, first / rate, largest) or "the " .. label .. " export is the first, bit for bit")
    end
    -- Bar 3 on: what the plug-ins draw follows the place in the song, so once a bar has taken away
    -- what they heard before the export, the audio is that of the whole export.
    local later = readFloats(exportFile("later"))
    if #later ~= #full - 2 * 2 * bar then fail("the export from bar 3 has " .. #later .. " samples, not " .. #full - 4 * bar) end
    local inBar3 = compare(full, later, 2 * bar, 2 * bar)
    local laterLargest, laterFirst = compare(full, later, 3 * bar, 2 * bar)
    check(laterLargest < 1e-5, laterLargest < 1e-5
        and string.format("the export from bar 3 is the whole one from bar 4 on (largest difference %g; in bar 3 %g)", laterLargest, inBar3)
        or string.format("the export from bar 3 differs from the whole one from bar 4 on by up to %g (%.1f dBFS), first at %.4f s",
            laterLargest, 20 * math.log(laterLargest, 10), laterFirst / rate))
    -- The lane plays from its point: until it moves (at its second point) the export is the one
    -- without it, and within the next bar it is not. Ardour splits an LV2's block where a point is,
    -- and it plays from there. JUCE's VST3 wrapper plays the last value Ardour queues for a block
    -- from the block's start, so there the lane may move up to a block early.
    local plain = readFloats(exportFile("plain"))
    if #plain ~= #full then fail("the plain export has " .. #plain .. " samples, the full one " .. #full) end
    local moves = lane.points[2][1]
    local earliest = format == "LV2" and moves or moves // block * block
    local laneLargest, laneFirst = compare(full, plain, 0, 0)
    check(laneFirst and laneFirst >= earliest and laneFirst < moves + bar and laneLargest > 1e-3,
        laneFirst and string.format("the %s lane changes the export from %.4f s on (it moves at %.4f s; %s earliest at %.4f s), by up to %g",
            lane.setting.label, laneFirst / rate, moves / rate, format, earliest / rate, laneLargest)
        or "the " .. lane.setting.label .. " lane changes nothing in the export")
    if failed then os.exit(1) end
else
    fail("unknown step " .. tostring(step))
end
report(step .. " done")
quit()
