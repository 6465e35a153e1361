// Writes the LV2 bundle's description: manifest.ttl, the plug-in's and its window's description
// and the factory presets, all from the parameter table, the port layout of lv2/Lv2Ports.h and the
// preset files, so that nothing in them is typed a second time.
//
//     quobble_lv2_description BUNDLE_FOLDER [FACTORY_PRESET_FOLDER]
//
// The files appear together or not at all: each is written under a temporary name first, and a
// failure removes what was written and leaves the folder's files as they were.

#include "identity/ProductIdentity.h"
#include "lv2/Lv2Ports.h"
#include "parameters/ParameterFactory.h"
#include "parameters/StateFormat.h"
#include "presets/PresetFormat.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using vandrell::ParameterKind;
using vandrell::ParameterSpec;
using vandrell::ParameterUnit;
namespace lv2 = vandrell::lv2;

const char* const toolName = "quobble_lv2_description";
const std::string pluginTtl = "VandrellQuobble2.ttl";
const std::string presetsTtl = "presets.ttl";
const std::string binary = QUOBBLE_LV2_BINARY;
const std::string pluginUri = lv2::kPluginUri;

// The bundle's two plug-ins: the released one, whose port list stays the 2.1 one, and the one
// that also takes notes.
struct PluginVariant
{
    std::string uri;
    std::string name;
    bool takesNotes;
};

std::vector<PluginVariant> pluginVariants()
{
    const auto name = vandrell::kProductName.toStdString();
    return { { lv2::kPluginUri, name, false }, { lv2::kNotesPluginUri, name + " Notes", true } };
}

// Enough for a time:Position and several patch:Set events of every parameter in one block, and for
// hundreds of notes.
constexpr int controlBufferBytes = 8192;

struct FactoryPreset
{
    juce::String name; // as the window's preset strip shows it
    juce::String fileName;
    vandrell::PlainValues values;
};

std::string iri (const std::string& uri) { return "<" + uri + ">"; }

// "lv2:appliesTo <a> , <b>": a factory preset applies to both plug-ins.
std::string appliesToAll()
{
    std::string text = "    lv2:appliesTo ";
    const auto variants = pluginVariants();
    for (size_t i = 0; i < variants.size(); ++i)
        text += (i == 0 ? "" : " , ") + iri (variants[i].uri);
    return text;
}

std::string literal (const juce::String& text)
{
    std::string escaped = "\"";
    for (const auto c : text.toStdString())
    {
        switch (c)
        {
            case '"': escaped += "\\\""; break;
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default: escaped += c;
        }
    }
    return escaped + "\"";
}

// A Turtle decimal (or double), never an integer: lilv gives hosts a preset's values as the
// literals' types, and hosts that take a port's value as a float only would drop an integer.
std::string number (float value)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), value);
    std::string digits (text, result.ptr);
    if (digits.find_first_of (".e") == std::string::npos)
        digits += ".0";
    return digits;
}

// A preset's URI: the plug-in's, then its name with spaces as '_' and everything but letters,
// digits, '-' and '.' percent-encoded (an '_' too), so that two names never share one and hosts
// that read a URI only as far as such characters (jalv's console) take it whole.
std::string presetUri (const juce::String& name)
{
    std::string uri = pluginUri + ":preset:";
    for (const auto c : name.toStdString())
    {
        const auto byte = (unsigned char) c;
        const auto plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.';
        if (plain)
        {
            uri += c;
        }
        else if (c == ' ')
        {
            uri += '_';
        }
        else
        {
            char escaped[4];
            std::snprintf (escaped, sizeof (escaped), "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

std::string propertyUri (const ParameterSpec& spec) { return pluginUri + ":" + spec.id.toStdString(); }

std::optional<std::string> unitOf (ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::percent:
        case ParameterUnit::bipolarPercent:
        case ParameterUnit::tone: // per cent of low-pass below 0, of high-pass above
            return LV2_UNITS__pc;
        case ParameterUnit::semitone: return LV2_UNITS__semitone12TET;
        case ParameterUnit::hertz:
        case ParameterUnit::bipolarHertz: return LV2_UNITS__hz;
        case ParameterUnit::decibel: return LV2_UNITS__db;
        case ParameterUnit::degree:
        case ParameterUnit::bipolarDegree: return LV2_UNITS__degree;
        case ParameterUnit::millisecond: return LV2_UNITS__ms;
        case ParameterUnit::text:
        case ParameterUnit::speed:
        case ParameterUnit::interpolation: return std::nullopt;
    }
    return std::nullopt;
}

// The values worth a label: a switch's two states, and the ends and the middle of Tone, whose
// texts say which filter it is.
std::vector<float> scalePointValues (const ParameterSpec& spec)
{
    if (spec.kind == ParameterKind::toggle)
        return { spec.minimum, spec.maximum };
    if (spec.unit == ParameterUnit::tone)
        return { spec.minimum, spec.defaultValue, spec.maximum };
    return {};
}

// The text the plug-in's own parameter shows for a value.
juce::String valueText (const ParameterSpec& spec, float value)
{
    const auto parameter = vandrell::createParameter (spec);
    return parameter->getText (parameter->convertTo0to1 (value), 0);
}

std::string prefixes (std::initializer_list<std::pair<const char*, const char*>> names)
{
    std::string text;
    for (const auto& [prefix, uri] : names)
        text += std::string ("@prefix ") + prefix + ": <" + uri + "> .\n";
    return text + "\n";
}

std::string manifest (const std::vector<FactoryPreset>& presets)
{
    auto text = prefixes ({ { "lv2", LV2_CORE_PREFIX },
                            { "pset", LV2_PRESETS_PREFIX },
                            { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" },
                            { "ui", LV2_UI_PREFIX } });
    for (const auto& plugin : pluginVariants())
        text += iri (plugin.uri) + "\n    a lv2:Plugin ;\n    lv2:binary " + iri (binary) + " ;\n    rdfs:seeAlso "
                + iri (pluginTtl) + " , " + iri (presetsTtl) + " .\n\n";
    text += iri (lv2::kUiUri) + "\n    a ui:X11UI ;\n    lv2:binary " + iri (binary) + " ;\n    rdfs:seeAlso "
            + iri (pluginTtl) + " .\n";
    for (const auto& preset : presets)
        text += "\n" + iri (presetUri (preset.name)) + "\n    a pset:Preset ;\n" + appliesToAll()
                + " ;\n    rdfs:seeAlso " + iri (presetsTtl) + " .\n";
    return text;
}

std::string audioPort (lv2::Port index, bool input, bool right)
{
    const auto& port = lv2::kAudioPorts[index];
    std::string text = "    [\n        a lv2:" + std::string (input ? "InputPort" : "OutputPort")
                       + " , lv2:AudioPort ;\n";
    text += "        lv2:index " + std::to_string (index) + " ;\n";
    text += "        lv2:symbol " + literal (port.symbol) + " ;\n";
    text += "        lv2:name " + literal (port.name) + " ;\n";
    text += "        pg:group " + iri (pluginUri + (input ? ":stereo_in" : ":stereo_out")) + " ;\n";
    text += std::string ("        lv2:designation ") + (right ? "pg:right" : "pg:left");
    // Only the left ports are needed: without the right ones the plug-in plays mono.
    if (right)
        text += " ;\n        lv2:portProperty lv2:connectionOptional";
    return text + "\n    ]";
}

// An optional atom sequence input of the events it supports; `designation`, if any, is its role.
std::string atomInputPort (int index, const char* symbol, const char* name, const char* supports,
                           const char* designation)
{
    std::string text = "    [\n        a lv2:InputPort , atom:AtomPort ;\n";
    text += "        lv2:index " + std::to_string (index) + " ;\n";
    text += "        lv2:symbol " + literal (symbol) + " ;\n";
    text += "        lv2:name \"" + std::string (name) + "\" ;\n";
    text += "        atom:bufferType atom:Sequence ;\n";
    text += "        atom:supports " + std::string (supports) + " ;\n";
    if (designation != nullptr)
        text += "        lv2:designation " + std::string (designation) + " ;\n";
    text += "        lv2:portProperty lv2:connectionOptional ;\n";
    text += "        rsz:minimumSize " + std::to_string (controlBufferBytes) + "\n    ]";
    return text;
}

std::string controlPort()
{
    return atomInputPort (lv2::control, lv2::kControlSymbol, "Control", "time:Position , patch:Message", "lv2:control");
}

// Notes play the gestures. Hosts send MIDI only to a port that says it takes it; Ardour gives such a
// port the track's MIDI and, on an audio track, which has none, no time:Position: so the notes have
// a port of their own, after the ports of the 2.1 interface.
std::string notesPort()
{
    return atomInputPort (lv2::noteInput, lv2::kNotesSymbol, "Notes", "midi:MidiEvent", nullptr);
}

std::string propertyLabel (const ParameterSpec& spec) { return spec.name.toStdString() + " (2.1)"; }

// The four ports that keep their 2.1 places, each optional and off the host's controls.
std::string portsOf21()
{
    const auto head = [] (const char* kinds, lv2::Port index, const char* symbol, const char* name)
    {
        return std::string ("    [\n        a ") + kinds + " ;\n        lv2:index " + std::to_string (index)
               + " ;\n        lv2:symbol " + literal (symbol) + " ;\n        lv2:name " + literal (name) + " ;\n";
    };
    std::string text = head ("lv2:OutputPort , atom:AtomPort", lv2::notification, lv2::kNotificationSymbol, "Out");
    text += "        atom:bufferType atom:Sequence ;\n        lv2:portProperty lv2:connectionOptional\n    ] ,\n";
    text += head ("lv2:OutputPort , lv2:ControlPort", lv2::latency, lv2::kLatencySymbol, "Latency");
    text += "        lv2:designation lv2:latency ;\n        units:unit units:frame ;\n";
    text += "        lv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI\n"
            "    ] ,\n";
    const auto toggle =
        [&head] (lv2::Port index, const char* symbol, const char* name, const char* designation, int defaultValue)
    {
        return head ("lv2:InputPort , lv2:ControlPort", index, symbol, name) + "        lv2:designation " + designation
               + " ;\n        lv2:default " + std::to_string (defaultValue)
               + " ;\n        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
                 "        lv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n    ]";
    };
    text += toggle (lv2::freeWheeling, lv2::kFreeWheelingSymbol, "Free Wheeling", "lv2:freeWheeling", 0) + " ,\n";
    text += toggle (lv2::enabled, lv2::kEnabledSymbol, "Enabled", "lv2:enabled", 1);
    return text;
}

std::string parameterPort (size_t parameter, const ParameterSpec& spec)
{
    std::string text = "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
    text += "        lv2:index " + std::to_string (lv2::firstParameter + parameter) + " ;\n";
    text += "        lv2:symbol " + literal (spec.id) + " ;\n";
    text += "        lv2:name " + literal (spec.name) + " ;\n";
    text += "        lv2:default " + number (spec.defaultValue) + " ;\n";
    text += "        lv2:minimum " + number (spec.minimum) + " ;\n";
    text += "        lv2:maximum " + number (spec.maximum);
    if (spec.kind == ParameterKind::integer)
    {
        text += " ;\n        lv2:portProperty lv2:integer ;\n";
        // One step per whole number, for arrow keys, wheels and encoders.
        text += "        pprop:rangeSteps " + std::to_string ((long) (spec.maximum - spec.minimum) + 1);
    }
    if (spec.kind == ParameterKind::toggle)
        text += " ;\n        lv2:portProperty lv2:toggled";
    if (const auto unit = unitOf (spec.unit); unit.has_value() && spec.kind == ParameterKind::continuous)
        text += " ;\n        units:unit units:" + unit->substr (std::strlen (LV2_UNITS_PREFIX));

    const auto points = scalePointValues (spec);
    for (size_t i = 0; i < points.size(); ++i)
    {
        text += i == 0 ? " ;\n        lv2:scalePoint " : " ,\n            ";
        text += "[ rdfs:label " + literal (valueText (spec, points[i])) + " ; rdf:value " + number (points[i]) + " ]";
    }
    return text + "\n    ]";
}

// The major version is the URI's; LV2 has a minor and a micro version.
std::optional<std::pair<int, int>> minorAndMicroVersion()
{
    const auto parts = juce::StringArray::fromTokens (vandrell::kProductVersion, ".", "");
    if (parts.size() != 3 || ! parts[1].containsOnly ("0123456789") || ! parts[2].containsOnly ("0123456789")
        || parts[1].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    return std::pair { parts[1].getIntValue(), parts[2].getIntValue() };
}

// One plug-in of the bundle; the groups, the properties and the window are both plug-ins'.
std::string pluginBlock (const PluginVariant& plugin, int minorVersion, int microVersion)
{
    const auto& specs = vandrell::pluginParameterSpecs();
    std::string text = iri (plugin.uri) + "\n    a lv2:Plugin , lv2:DelayPlugin ;\n";
    text += "    doap:name " + literal (plugin.name) + " ;\n";
    text += "    doap:description " + literal (JucePlugin_Desc) + " ;\n";
    text += "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name " + literal (vandrell::kManufacturer)
            + " ;\n        foaf:homepage " + iri (JucePlugin_ManufacturerWebsite) + "\n    ] ;\n";
    text += "    lv2:minorVersion " + std::to_string (minorVersion) + " ;\n";
    text += "    lv2:microVersion " + std::to_string (microVersion) + " ;\n";
    text += "    doap:release [\n        a doap:Version ;\n        doap:revision " + literal (vandrell::kProductVersion)
            + "\n    ] ;\n";
    // Nothing is required: without urid:map (lv2apply offers none) it plays without the control
    // port's events and the state, and without options its blocks are at most a default length.
    text += "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n";
    text += "    opts:supportedOption bufs:maxBlockLength ;\n";
    text += "    lv2:extensionData state:interface ;\n";
    text += "    ui:ui " + iri (lv2::kUiUri) + " ;\n";
    text += "    pg:mainInput " + iri (pluginUri + ":stereo_in") + " ;\n";
    text += "    pg:mainOutput " + iri (pluginUri + ":stereo_out") + " ;\n";
    text += "    patch:writable";
    for (size_t i = 0; i < specs.size(); ++i)
        text += (i == 0 ? "\n        " : " ,\n        ") + iri (propertyUri (specs[i]));
    text += " ;\n    lv2:port\n";
    text += audioPort (lv2::audioIn1, true, false) + " ,\n";
    text += audioPort (lv2::audioIn2, true, true) + " ,\n";
    text += audioPort (lv2::audioOut1, false, false) + " ,\n";
    text += audioPort (lv2::audioOut2, false, true) + " ,\n";
    text += controlPort() + " ,\n";
    text += portsOf21();
    for (size_t i = 0; i < specs.size(); ++i)
        text += " ,\n" + parameterPort (i, specs[i]);
    if (plugin.takesNotes)
        text += " ,\n" + notesPort();
    text += " .\n\n";
    return text;
}

std::string pluginDescription (int minorVersion, int microVersion)
{
    const auto& specs = vandrell::pluginParameterSpecs();
    auto text = prefixes ({ { "atom", LV2_ATOM_PREFIX },
                            { "bufs", LV2_BUF_SIZE_PREFIX },
                            { "doap", "http://usefulinc.com/ns/doap#" },
                            { "foaf", "http://xmlns.com/foaf/0.1/" },
                            { "lv2", LV2_CORE_PREFIX },
                            { "midi", LV2_MIDI_PREFIX },
                            { "opts", LV2_OPTIONS_PREFIX },
                            { "patch", LV2_PATCH_PREFIX },
                            { "pg", LV2_PORT_GROUPS_PREFIX },
                            { "pprop", LV2_PORT_PROPS_PREFIX },
                            { "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#" },
                            { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" },
                            { "rsz", LV2_RESIZE_PORT_PREFIX },
                            { "state", LV2_STATE_PREFIX },
                            { "time", LV2_TIME_PREFIX },
                            { "ui", LV2_UI_PREFIX },
                            { "units", LV2_UNITS_PREFIX },
                            { "urid", LV2_URID_PREFIX } });

    // The properties of the 2.1 interface, which sessions of it automate; writable only, as the
    // ports show the values.
    text += "# The parameters as properties, as the 2.1 interface declared them.\n";
    for (const auto& spec : specs)
    {
        // Named apart from the port, as hosts that know properties list both.
        text += iri (propertyUri (spec)) + "\n    a lv2:Parameter ;\n    rdfs:label " + literal (propertyLabel (spec))
                + " ;\n    rdfs:comment "
                + literal ("Plays automation saved with Quobble 2.1 and earlier; use the port "
                           + spec.name.toStdString() + " for new automation.")
                + " ;\n    rdfs:range atom:Float ;\n    lv2:default " + number (spec.defaultValue)
                + " ;\n    lv2:minimum " + number (spec.minimum) + " ;\n    lv2:maximum " + number (spec.maximum)
                + " .\n\n";
    }

    text += iri (pluginUri + ":stereo_in") + "\n    a pg:StereoGroup , pg:InputGroup ;\n"
            + "    lv2:symbol \"stereo_in\" ;\n    lv2:name \"Input\" .\n\n";
    text += iri (pluginUri + ":stereo_out") + "\n    a pg:StereoGroup , pg:OutputGroup ;\n"
            + "    lv2:symbol \"stereo_out\" ;\n    lv2:name \"Output\" ;\n    pg:source "
            + iri (pluginUri + ":stereo_in") + " .\n\n";

    for (const auto& plugin : pluginVariants())
        text += pluginBlock (plugin, minorVersion, microVersion);

    text += iri (lv2::kUiUri) + "\n    a ui:X11UI ;\n    lv2:binary " + iri (binary) + " ;\n";
    text += "    lv2:requiredFeature ui:idleInterface , ui:parent , urid:map , " + iri (LV2_INSTANCE_ACCESS_URI)
            + " ;\n";
    text += "    lv2:optionalFeature ui:resize , ui:touch , opts:options ;\n";
    text += "    lv2:extensionData ui:idleInterface , ui:resize .\n";
    return text;
}

std::string presetsDescription (const std::vector<FactoryPreset>& presets)
{
    const auto& specs = vandrell::pluginParameterSpecs();
    // Where the window finds the factory presets: the folder of the preset a new instance starts at.
    const auto factoryFolder = vandrell::defaultPresetPath().upToLastOccurrenceOf ("/", true, false);

    auto text = prefixes ({ { "lv2", LV2_CORE_PREFIX },
                            { "pset", LV2_PRESETS_PREFIX },
                            { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" },
                            { "state", LV2_STATE_PREFIX } });
    for (const auto& preset : presets)
    {
        text += iri (presetUri (preset.name)) + "\n    a pset:Preset ;\n" + appliesToAll() + " ;\n    rdfs:label "
                + literal (preset.name) + " ;\n    lv2:port";
        for (size_t i = 0; i < specs.size(); ++i)
            text += std::string (i == 0 ? "\n" : " ,\n") + "        [ lv2:symbol " + literal (specs[i].id)
                    + " ; pset:value " + number (preset.values[i]) + " ]";
        // The preset's file, so that the window's preset strip names it and steps on from it.
        text += " ;\n    state:state [\n        " + iri (lv2::kPresetPathKey) + " "
                + literal (factoryFolder + preset.fileName) + "\n    ] .\n\n";
    }
    return text;
}

// The factory presets by file name, read as the plug-in reads them.
std::optional<std::vector<FactoryPreset>> readFactoryPresets (const juce::File& folder, std::string& error)
{
    if (! folder.isDirectory())
    {
        error = "no preset folder " + folder.getFullPathName().toStdString();
        return std::nullopt;
    }
    auto files = folder.findChildFiles (juce::File::findFiles, false, vandrell::kPresetExtension);
    files.removeIf ([] (const juce::File& file)
                    { return ! file.getFileName().matchesWildcard (vandrell::kPresetExtension, false); });
    files.sort();
    if (files.isEmpty())
    {
        error = "no presets in " + folder.getFullPathName().toStdString();
        return std::nullopt;
    }

    std::vector<FactoryPreset> presets;
    for (const auto& file : files)
    {
        const auto reading = vandrell::readPresetFile (file);
        if (! reading.parameterTree.isValid())
        {
            error = "cannot read the preset " + file.getFullPathName().toStdString();
            return std::nullopt;
        }
        presets.push_back ({ file.getFileNameWithoutExtension(), file.getFileName(),
                             vandrell::plainValuesRestoredFrom (reading.parameterTree) });
    }
    return presets;
}

struct Output
{
    std::string name;
    std::string text;
};

// Writes a new file; `created` tells whether it was made, written or not.
bool writeFile (const std::filesystem::path& path, const std::string& text, bool& created, std::string& error)
{
    // "x": never into a file that is there already.
    auto* file = std::fopen (path.c_str(), "wx");
    created = file != nullptr;
    if (file == nullptr)
    {
        error = "cannot create " + path.string() + ": " + std::strerror (errno);
        return false;
    }
    auto written = std::fwrite (text.data(), 1, text.size(), file) == text.size() && std::fflush (file) == 0;
    auto failure = written ? 0 : errno;
    if (std::fclose (file) != 0 && written)
    {
        written = false;
        failure = errno;
    }
    if (! written)
        error = "cannot write " + path.string() + ": " + std::strerror (failure);
    return written;
}

// All files under temporary names, then each renamed into place; on failure the temporary files
// are removed.
bool writeAll (const std::filesystem::path& folder, const std::vector<Output>& outputs, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories (folder, code);
    if (code)
    {
        error = "cannot create the folder " + folder.string() + ": " + code.message();
        return false;
    }

    std::vector<std::filesystem::path> temporaries;
    const auto removeTemporaries = [&temporaries]
    {
        for (const auto& path : temporaries)
        {
            std::error_code ignored;
            std::filesystem::remove (path, ignored);
        }
    };

    for (const auto& output : outputs)
    {
        const auto path = folder / ("." + output.name + "." + std::to_string (::getpid()) + ".tmp");
        auto created = false;
        const auto written = writeFile (path, output.text, created, error);
        if (created)
            temporaries.push_back (path);
        if (! written)
        {
            removeTemporaries();
            return false;
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        std::filesystem::rename (temporaries[i], folder / outputs[i].name, code);
        if (code)
        {
            error = "cannot replace " + (folder / outputs[i].name).string() + ": " + code.message();
            removeTemporaries();
            return false;
        }
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: " << toolName << " BUNDLE_FOLDER [FACTORY_PRESET_FOLDER]\n";
        return 2;
    }

    const auto presetFolder = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String (juce::CharPointer_UTF8 (argc == 3 ? argv[2] : QUOBBLE_FACTORY_PRESETS)));

    std::string error;
    const auto presets = readFactoryPresets (presetFolder, error);
    const auto version = minorAndMicroVersion();
    if (! version.has_value())
        error = "the version " + vandrell::kProductVersion.toStdString() + " is not MAJOR.MINOR.MICRO";
    if (! presets.has_value() || ! version.has_value())
    {
        std::cerr << toolName << ": " << error << "\n";
        return 1;
    }

    const std::vector<Output> outputs { { "manifest.ttl", manifest (*presets) },
                                        { pluginTtl, pluginDescription (version->first, version->second) },
                                        { presetsTtl, presetsDescription (*presets) } };
    if (! writeAll (argv[1], outputs, error))
    {
        std::cerr << toolName << ": " << error << "\n";
        return 1;
    }
    return 0;
}
