# Runs the render tool with wrong arguments and checks that each run fails with a message
# and leaves no output file.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(out "${WORK_DIR}/out.wav")

function(expect_failure expected_message)
    execute_process(COMMAND "${TOOL}" ${ARGN}
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "expected failure for: ${ARGN}")
    endif()
    if(NOT error MATCHES "${expected_message}")
        message(FATAL_ERROR "for ${ARGN}: expected '${expected_message}' in: ${error}")
    endif()
    file(GLOB leftovers "${WORK_DIR}/*" "${WORK_DIR}/.*")
    if(leftovers)
        message(FATAL_ERROR "for ${ARGN}: files left behind: ${leftovers}")
    endif()
endfunction()

expect_failure("no output file given")
expect_failure("unknown option --bogus" --bogus 1 "${out}")
expect_failure("--tempo needs a positive number" --tempo -5 "${out}")
expect_failure("--set needs ID=NUMBER" --set Swing "${out}")
expect_failure("unknown parameter 'Nope'" --seconds 0.1 --set Nope=3 "${out}")
expect_failure("known: RateNumerator, RateDenominator, Swing, Probability, Through, Divisions, Sync, Stereo, Scatter, DryWetMix, Decay, Pitch, Reverse, Tone, Hold\n"
               --seconds 0.1 --set Nope=3 "${out}")
expect_failure("input file not found" --input missing.wav "${out}")
expect_failure("folder does not exist" --seconds 0.1 "${WORK_DIR}/no/such/folder/out.wav")
expect_failure("the output file must name a \\.wav file, not 'out\\.mp3'" --seconds 0.1 out.mp3)
foreach(name IN ITEMS plot.jpg plot plot.png.wav plot.PNG.txt)
    expect_failure("--plot must name a \\.png file, not '${name}'" --seconds 0.1 --plot ${name} "${out}")
endforeach()
expect_failure("--plot and --editor name the same file" --seconds 0.1 --plot both.png --editor both.png "${out}")
expect_failure("--plot and --spectrum name the same file" --seconds 0.1 --plot both.png --spectrum both.png "${out}")
expect_failure("--spectrum and --editor name the same file" --seconds 0.1 --spectrum both.png --editor both.png "${out}")
expect_failure("--spectrum must name a \\.png file, not 'spectrum\\.jpg'" --seconds 0.1 --spectrum spectrum.jpg "${out}")
# A picture that cannot be written takes the audio with it: the render leaves all its files or none.
expect_failure("folder does not exist: .*/no/such" --seconds 0.1 --plot no/such/plot.png "${out}")
expect_failure("folder does not exist: .*/no/such" --seconds 0.1 --plot plot.png --editor no/such/editor.png "${out}")
expect_failure("--editor must name a \\.png file" --seconds 0.1 --editor editor "${out}")
expect_failure("--editor-row needs open or closed, not 'half'" --seconds 0.1 --editor-row half --editor e.png "${out}")
expect_failure("--editor-keys needs open or closed, not 'shown'" --seconds 0.1 --editor-keys shown --editor e.png "${out}")
foreach(keys IN ITEMS 12 -1 a 1,,2 , 4.5 001)
    expect_failure("--hold-keys needs key numbers from 0 to 11 separated by commas, not '${keys}'" --seconds 0.1 --hold-keys "${keys}" "${out}")
endforeach()
expect_failure("--sample-rate 1000000 Hz is outside 8000 to 384000 Hz" --sample-rate 1000000 "${out}")
expect_failure("--sample-rate 7999 Hz is outside 8000 to 384000 Hz" --sample-rate 7999 "${out}")
expect_failure("--transport needs playing or none, not 'stopped'" --seconds 0.1 --transport stopped "${out}")
expect_failure("--bits needs 24 or 32, not '16'" --seconds 0.1 --bits 16 "${out}")

file(WRITE "${WORK_DIR}/not-audio.wav" "this is not audio")
execute_process(COMMAND "${TOOL}" --input not-audio.wav "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(result EQUAL 0 OR NOT error MATCHES "cannot read audio" OR EXISTS "${out}")
    message(FATAL_ERROR "unreadable input: result ${result}, ${error}")
endif()
file(REMOVE "${WORK_DIR}/not-audio.wav")

# An input at a rate outside the tool's range is refused too: a good WAV with its rate field
# (bytes 84 to 87 after JUCE's header) changed to 400000 Hz.
set(fast "${WORK_DIR}/fast.wav")
execute_process(COMMAND "${TOOL}" --seconds 0.1 "${fast}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND sh -c "printf '\\200\\032\\006\\000' | dd of=\"$0\" bs=1 seek=84 conv=notrunc status=none" "${fast}"
    RESULT_VARIABLE patched)
execute_process(COMMAND "${TOOL}" --input fast.wav "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(NOT patched EQUAL 0 OR result EQUAL 0 OR NOT error MATCHES "the input's sample rate 400000 Hz is outside" OR EXISTS "${out}")
    message(FATAL_ERROR "input at 400 kHz: result ${result}, ${error}")
endif()
file(REMOVE "${fast}")

# A value the parameter cannot take is clamped, and the tool says which value it used; values it
# can take, the ends of the range included, pass without a word.
execute_process(COMMAND "${TOOL}" --seconds 0.1 --set Swing=90 --set Divisions=8.4 --set Probability=0
                        --set Scatter=100 --set RateDenominator=32 "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
string(REGEX REPLACE "JUCE v[0-9.]+\n" "" error "${error}") # the Debug build names the framework
set(expected "quobble-render: Swing=90 is outside 25 to 75; used 75\nquobble-render: Divisions=8.4 is not one of its steps; used 8\n")
if(NOT result EQUAL 0 OR NOT EXISTS "${out}" OR NOT error STREQUAL expected)
    message(FATAL_ERROR "clamped values: result ${result}, standard error:\n${error}\nexpected:\n${expected}")
endif()
file(REMOVE "${out}")

# The parameters of 2.1 likewise, negative ranges included.
execute_process(COMMAND "${TOOL}" --seconds 0.1 --set Decay=100 --set Pitch=-13 --set Reverse=0 --set Tone=-100
                        --set Hold=1 --set Tone=150 --set Pitch=12 "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
string(REGEX REPLACE "JUCE v[0-9.]+\n" "" error "${error}")
set(expected "quobble-render: Pitch=-13 is outside -12 to 12; used -12\nquobble-render: Tone=150 is outside -100 to 100; used 100\n")
if(NOT result EQUAL 0 OR NOT EXISTS "${out}" OR NOT error STREQUAL expected)
    message(FATAL_ERROR "clamped values of 2.1: result ${result}, standard error:\n${error}\nexpected:\n${expected}")
endif()
file(REMOVE "${out}")

# Each of them reaches the sound: with the same seed, a render differs from one at the defaults.
execute_process(COMMAND "${TOOL}" --seconds 2 --seed 9 "defaults.wav"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(SHA256 "${WORK_DIR}/defaults.wav" defaults_hash)
foreach(setting IN ITEMS Decay=60 Pitch=-5 Reverse=100 Tone=-80 Tone=80 Hold=1)
    execute_process(COMMAND "${TOOL}" --seconds 2 --seed 9 --set ${setting} "changed.wav"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    file(SHA256 "${WORK_DIR}/changed.wav" changed_hash)
    if(NOT result EQUAL 0 OR changed_hash STREQUAL defaults_hash)
        message(FATAL_ERROR "--set ${setting} did not change the render: ${result} ${error}")
    endif()
endforeach()
# And at their defaults, given or not, the render is the one of 2.0's parameters alone.
execute_process(COMMAND "${TOOL}" --seconds 2 --seed 9 --set Decay=0 --set Pitch=0 --set Reverse=0 --set Tone=0
                        --set Hold=0 "neutral.wav"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(SHA256 "${WORK_DIR}/neutral.wav" neutral_hash)
if(NOT result EQUAL 0 OR NOT neutral_hash STREQUAL defaults_hash)
    message(FATAL_ERROR "the parameters of 2.1 at their defaults changed the render")
endif()
file(REMOVE "${WORK_DIR}/defaults.wav" "${WORK_DIR}/changed.wav" "${WORK_DIR}/neutral.wav")

execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --plot plot.png --spectrum spectrum.png --editor editor.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(NOT result EQUAL 0 OR NOT EXISTS "${out}" OR NOT EXISTS "${WORK_DIR}/plot.png" OR NOT EXISTS "${WORK_DIR}/editor.png"
   OR NOT EXISTS "${WORK_DIR}/spectrum.png")
    message(FATAL_ERROR "a good render failed: ${result} ${error}")
endif()

# The plot and the spectrum are 800 by 200 pixels.
foreach(picture IN ITEMS plot spectrum)
    file(READ "${WORK_DIR}/${picture}.png" size HEX OFFSET 16 LIMIT 8)
    if(NOT size STREQUAL "00000320000000c8")
        message(FATAL_ERROR "${picture} is not 800 by 200: ${size}")
    endif()
endforeach()
file(REMOVE "${WORK_DIR}/spectrum.png")

# Keys held add a row each under the lanes: two keys, 800 by 238.
execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --hold-keys 0,4 --plot keys.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
file(READ "${WORK_DIR}/keys.png" size HEX OFFSET 16 LIMIT 8)
if(NOT result EQUAL 0 OR NOT size STREQUAL "00000320000000ee")
    message(FATAL_ERROR "the plot of two keys held is not 800 by 238: ${result} ${error} ${size}")
endif()
file(REMOVE "${WORK_DIR}/keys.png")

# When the last file cannot take its name (a folder that holds a file is in its place), the ones
# already written are taken back.
file(REMOVE "${out}" "${WORK_DIR}/plot.png" "${WORK_DIR}/editor.png")
file(WRITE "${WORK_DIR}/blocked.png/inside" "")
execute_process(COMMAND "${TOOL}" --seconds 0.1 --plot plot.png --editor blocked.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
file(GLOB leftovers "${WORK_DIR}/*.wav" "${WORK_DIR}/*.png" "${WORK_DIR}/.*")
list(REMOVE_ITEM leftovers "${WORK_DIR}/blocked.png")
if(result EQUAL 0 OR NOT error MATCHES "cannot write .*blocked\\.png" OR leftovers)
    message(FATAL_ERROR "a picture in the way of its folder: ${result} ${error}; left behind: ${leftovers}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}/blocked.png")

# The plot shows what was rendered: with no sub-step firing the output is silent, and its plot
# differs from that of the same render with every sub-step firing.
foreach(probability IN ITEMS 0 100)
    execute_process(COMMAND "${TOOL}" --seconds 2 --seed 5 --set Probability=${probability} --plot p${probability}.png
                            "${out}"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "plot at Probability ${probability}: ${result} ${error}")
    endif()
    file(SHA256 "${WORK_DIR}/p${probability}.png" plot_${probability})
endforeach()
if(plot_0 STREQUAL plot_100)
    message(FATAL_ERROR "the plots of a silent and a sounding output are the same picture")
endif()
file(REMOVE "${out}" "${WORK_DIR}/p0.png" "${WORK_DIR}/p100.png")
execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --plot plot.png --editor editor.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)

# The window is drawn unzoomed: the PNG header holds 616 by 336.
file(READ "${WORK_DIR}/editor.png" size HEX OFFSET 16 LIMIT 8)
if(NOT size STREQUAL "0000026800000150")
    message(FATAL_ERROR "editor picture is not 616 by 336: ${size}")
endif()

# With its second row open the window is 120 pixels taller.
execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --editor-row open --editor open.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK_DIR}/open.png" size HEX OFFSET 16 LIMIT 8)
if(NOT result EQUAL 0 OR NOT size STREQUAL "00000268000001c8")
    message(FATAL_ERROR "opened editor picture is not 616 by 456: ${result} ${size}")
endif()

# With its gesture keys open too, another 120.
execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --editor-row open --editor-keys open --editor keys.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK_DIR}/keys.png" size HEX OFFSET 16 LIMIT 8)
if(NOT result EQUAL 0 OR NOT size STREQUAL "0000026800000240")
    message(FATAL_ERROR "editor picture with its keys is not 616 by 576: ${result} ${size}")
endif()

# A key held through the render plays: a roll of sixty-fourths changes the output.
foreach(held IN ITEMS none 7)
    set(hold_arguments "")
    if(NOT held STREQUAL "none")
        set(hold_arguments --hold-keys ${held})
    endif()
    execute_process(COMMAND "${TOOL}" --seconds 1 --seed 7 ${hold_arguments} "held-${held}.wav"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "render holding ${held}: ${result} ${error}")
    endif()
    file(SHA256 "${WORK_DIR}/held-${held}.wav" held_${held})
endforeach()
if(held_none STREQUAL held_7)
    message(FATAL_ERROR "holding the 1/64 roll's key did not change the render")
endif()

# Seeds: the whole 64-bit range is taken, anything else refused.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
expect_failure("--seed needs a whole number from 0 to 18446744073709551615, not '-1'" --seed -1 "${out}")
expect_failure("--seed needs a whole number from 0 to 18446744073709551615" --seed 18446744073709551616 "${out}")
expect_failure("--seed needs a whole number from 0 to 18446744073709551615" --seed 12x "${out}")
foreach(count IN ITEMS 0 -2 2.5 1001 100000000)
    expect_failure("--variations needs a whole number from 1 to 1000, not '${count}'" --seconds 0.1 --variations ${count} "${out}")
endforeach()
expect_failure("--variations writes audio only" --seconds 0.1 --variations 2 --plot plot.png "${out}")

# The same seed gives the same file at any host block size.
foreach(block IN ITEMS 64 4096)
    execute_process(COMMAND "${TOOL}" --seconds 2 --seed 18446744073709551615 --set Probability=50 --block ${block}
                            "block${block}.wav"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE printed)
    if(NOT result EQUAL 0 OR NOT printed MATCHES "seed 18446744073709551615")
        message(FATAL_ERROR "render at block ${block}: ${result} ${error} ${printed}")
    endif()
    file(SHA256 "${WORK_DIR}/block${block}.wav" hash_${block})
endforeach()
if(NOT hash_64 STREQUAL hash_4096)
    message(FATAL_ERROR "the same seed rendered differently at blocks of 64 and 4096")
endif()

# Variations: consecutive seeds, each file the render of its own seed.
execute_process(COMMAND "${TOOL}" --seconds 2 --seed 41 --set Probability=50 --variations 3 "var.wav"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE printed)
if(NOT result EQUAL 0 OR NOT printed MATCHES "var-1\\.wav \\(seed 41\\)" OR NOT printed MATCHES "var-3\\.wav \\(seed 43\\)")
    message(FATAL_ERROR "variations: ${result} ${error} ${printed}")
endif()
execute_process(COMMAND "${TOOL}" --seconds 2 --seed 42 --set Probability=50 "single42.wav"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(SHA256 "${WORK_DIR}/var-2.wav" second_variation)
file(SHA256 "${WORK_DIR}/single42.wav" single)
file(SHA256 "${WORK_DIR}/var-1.wav" first_variation)
if(NOT second_variation STREQUAL single OR first_variation STREQUAL single OR EXISTS "${WORK_DIR}/var-4.wav")
    message(FATAL_ERROR "variation 2 is not the render of seed 42, or variation 1 is")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# --bits 32 writes 32-bit float samples (format 3 in the header JUCE writes, 32 bits), 24 and the
# default 24-bit integers (format 1, 24 bits): 0.1 s of stereo at 48 kHz is 38400 or 28800 bytes.
foreach(bits IN ITEMS 32 24 default)
    set(option --bits ${bits})
    if(bits STREQUAL "default")
        set(option)
    endif()
    execute_process(COMMAND "${TOOL}" --seconds 0.1 ${option} "bits.wav"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    file(READ "${WORK_DIR}/bits.wav" format HEX OFFSET 80 LIMIT 2)
    file(READ "${WORK_DIR}/bits.wav" width HEX OFFSET 94 LIMIT 2)
    file(READ "${WORK_DIR}/bits.wav" data_size HEX OFFSET 100 LIMIT 4)
    set(expected "0100 1800 80700000")
    if(bits STREQUAL "32")
        set(expected "0300 2000 00960000")
    endif()
    if(NOT result EQUAL 0 OR NOT "${format} ${width} ${data_size}" STREQUAL expected)
        message(FATAL_ERROR "--bits ${bits}: ${result} ${error}; format, bits and data size ${format} ${width} ${data_size}, not ${expected}")
    endif()
endforeach()

# Without a transport the processor hears no tempo: a file renders the same at any --tempo, which
# a playing host's renders do not. And, as with a playing host, at any block size.
execute_process(COMMAND "${TOOL}" --seconds 2 --seed 1 --set DryWetMix=0 "input.wav"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
foreach(transport IN ITEMS none playing)
    foreach(run IN ITEMS "90 512" "150 512" "150 64")
        separate_arguments(run)
        list(GET run 0 tempo)
        list(GET run 1 block)
        execute_process(COMMAND "${TOOL}" --input input.wav --seed 77 --set Probability=50 --transport ${transport}
                                --tempo ${tempo} --block ${block} "t.wav"
            WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "--transport ${transport} --tempo ${tempo} --block ${block}: ${result} ${error}")
        endif()
        file(SHA256 "${WORK_DIR}/t.wav" hash_${transport}_${tempo}_${block})
    endforeach()
endforeach()
if(NOT hash_none_90_512 STREQUAL hash_none_150_512 OR NOT hash_none_150_512 STREQUAL hash_none_150_64)
    message(FATAL_ERROR "without a transport the render changed with the tempo or the block size")
endif()
if(hash_playing_90_512 STREQUAL hash_playing_150_512 OR NOT hash_playing_150_512 STREQUAL hash_playing_150_64
   OR hash_none_150_512 STREQUAL hash_playing_150_512)
    message(FATAL_ERROR "a playing host's render did not follow its tempo, changed with the block size, or is the one without a transport")
endif()

# Notes from a Standard MIDI File (--midi) play the gestures. The files are written here, byte by
# byte: format 0, one track, 480 ticks per quarter note; the base note is 36, so 40 is the roll of
# sixteenths and 46 (36 + 10) the rise of Pitch.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(midi_dir "${WORK_DIR}-midi")
file(REMOVE_RECURSE "${midi_dir}")
file(MAKE_DIRECTORY "${midi_dir}")

# Writes the bytes given as hexadecimal pairs separated by spaces, through printf's octal escapes.
function(write_bytes path hex)
    string(REPLACE " " ";" bytes "${hex}")
    set(escaped "")
    foreach(byte IN LISTS bytes)
        math(EXPR value "0x${byte}")
        math(EXPR high "${value} / 64")
        math(EXPR middle "(${value} / 8) % 8")
        math(EXPR low "${value} % 8")
        string(APPEND escaped "\\${high}${middle}${low}")
    endforeach()
    execute_process(COMMAND sh -c "printf '${escaped}' > \"$0\"" "${path}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write ${path}")
    endif()
endfunction()

# A MIDI file of one track holding these events (delta times and messages, in hexadecimal pairs).
function(write_midi_file name events)
    set(track "${events} 00 ff 2f 00")
    string(REPLACE " " ";" track_bytes "${track}")
    list(LENGTH track_bytes length)
    if(length GREATER 255)
        message(FATAL_ERROR "a track of ${length} bytes is longer than write_midi_file writes")
    endif()
    math(EXPR length_hex "${length}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${length_hex}" 2 -1 length_hex)
    string(LENGTH "${length_hex}" digits)
    if(digits EQUAL 1)
        set(length_hex "0${length_hex}")
    endif()
    write_bytes("${midi_dir}/${name}"
        "4d 54 68 64 00 00 00 06 00 00 00 01 01 e0 4d 54 72 6b 00 00 00 ${length_hex} ${track}")
endfunction()

# The roll pressed on the first beat, released on the third (960 ticks later, 87 40 as a delta).
write_midi_file(roll.mid "00 90 28 64 87 40 80 28 00")
# The same with the file's tempo at 60 BPM (a million microseconds a quarter note).
write_midi_file(roll-at-60.mid "00 ff 51 03 0f 42 40 00 90 28 64 87 40 80 28 00")
# Released by all-notes-off instead of its note-off.
write_midi_file(roll-all-notes-off.mid "00 90 28 64 87 40 b0 7b 00")
# Never released.
write_midi_file(roll-held.mid "00 90 28 64")
# Pressed at tick 100, between two sixteenths (each 120 ticks).
write_midi_file(roll-late.mid "64 90 28 64 87 40 80 28 00")
# The rise of Pitch, pressed and released as the roll.
write_midi_file(pitch-up.mid "00 90 2e 64 87 40 80 2e 00")
# Not a MIDI file: text, and a header whose track is missing.
file(WRITE "${midi_dir}/text.mid" "this is not a MIDI file")
write_bytes("${midi_dir}/cut.mid" "4d 54 68 64 00 00 00 06 00 00 00 01 01 e0 4d 54 72 6b 00 00 00 20 00 90")

expect_failure("MIDI file not found: .*missing\\.mid" --seconds 0.1 --midi "${midi_dir}/missing.mid" "${out}")
expect_failure("not a Standard MIDI File: .*text\\.mid" --seconds 0.1 --midi "${midi_dir}/text.mid" "${out}")
expect_failure("not a Standard MIDI File: .*cut\\.mid" --seconds 0.1 --midi "${midi_dir}/cut.mid" "${out}")
expect_failure("--midi needs a value" --seconds 0.1 "${out}" --midi)
foreach(note IN ITEMS 117 -1 40.5 C2)
    expect_failure("--base-note needs a whole number from 0 to 116, not '${note}'" --seconds 0.1 --base-note ${note} "${out}")
endforeach()

# Renders two seconds (four beats at 120 BPM) where only the notes fire sub-steps, into NAME.wav,
# and sets NAME_hash to its SHA-256.
function(render_notes name)
    execute_process(COMMAND "${TOOL}" --seconds 2 --seed 9 --set Probability=0 ${ARGN} "${name}.wav"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/${name}.wav")
        message(FATAL_ERROR "render ${name} (${ARGN}): ${result} ${error}")
    endif()
    file(SHA256 "${WORK_DIR}/${name}.wav" hash)
    set(${name}_hash "${hash}" PARENT_SCOPE)
endfunction()

render_notes(plain)
render_notes(roll --midi "${midi_dir}/roll.mid")
render_notes(roll_64 --midi "${midi_dir}/roll.mid" --block 64)
render_notes(roll_1000 --midi "${midi_dir}/roll.mid" --block 1000)
render_notes(roll_at_60 --midi "${midi_dir}/roll-at-60.mid")
render_notes(roll_all_notes_off --midi "${midi_dir}/roll-all-notes-off.mid")
render_notes(roll_held --midi "${midi_dir}/roll-held.mid")
render_notes(roll_base_36 --midi "${midi_dir}/roll.mid" --base-note 36)
render_notes(roll_base_48 --midi "${midi_dir}/roll.mid" --base-note 48)
# Pitch bends repeats only: every sub-step fires in these.
render_notes(plain_firing --set Probability=100)
render_notes(roll_base_30 --midi "${midi_dir}/roll.mid" --base-note 30 --set Probability=100)
render_notes(pitch_up --midi "${midi_dir}/pitch-up.mid" --set Probability=100)
render_notes(late --midi "${midi_dir}/roll-late.mid")
render_notes(late_at_note --midi "${midi_dir}/roll-late.mid" --at-note)

# The roll plays: the render differs from the one without notes, and is the same at any block size.
if(roll_hash STREQUAL plain_hash)
    message(FATAL_ERROR "--midi with a roll rendered what the render without notes renders")
endif()
if(NOT roll_64_hash STREQUAL roll_hash OR NOT roll_1000_hash STREQUAL roll_hash)
    message(FATAL_ERROR "the notes rendered differently at blocks of 64, 512 and 1000")
endif()
# A file is placed by its beats on the render's song: its own tempo does not move the notes.
if(NOT roll_at_60_hash STREQUAL roll_hash)
    message(FATAL_ERROR "the file's tempo of 60 BPM moved its notes")
endif()
# All-notes-off releases the roll as its note-off does, and a roll never released plays on.
if(NOT roll_all_notes_off_hash STREQUAL roll_hash OR roll_held_hash STREQUAL roll_hash)
    message(FATAL_ERROR "all-notes-off did not release the roll as its note-off does, or releasing changed nothing")
endif()
# --base-note moves the octave: at 36 (the default) the note is the roll, at 48 it is outside the
# octave and plays nothing, at 30 it is the rise of Pitch (30 + 10), as the note 46 is at 36.
if(NOT roll_base_36_hash STREQUAL roll_hash OR NOT roll_base_48_hash STREQUAL plain_hash)
    message(FATAL_ERROR "--base-note 36 or 48 did not place the octave there")
endif()
if(roll_base_30_hash STREQUAL plain_firing_hash OR NOT pitch_up_hash STREQUAL roll_base_30_hash)
    message(FATAL_ERROR "--base-note 30 did not make the note 40 the rise of Pitch")
endif()
# A roll pressed between two sixteenths starts on the next one when quantised, and at its note with
# --at-note.
if(late_hash STREQUAL plain_hash OR late_at_note_hash STREQUAL late_hash)
    message(FATAL_ERROR "--at-note did not start the roll at its note")
endif()
file(REMOVE_RECURSE "${WORK_DIR}" "${midi_dir}")
